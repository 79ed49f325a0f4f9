// undo: the undo engine.  Every change that can be undone is recorded as an
// event of a client (paint, cell changes, the box, the selection, ...);
// events stand in one list in the order they happened, and a delimiter ends
// each command's group so that undo and redo work by whole commands.  The
// engine knows nothing of what an event means: it hands the event's data to
// the client's backward or forward procedure.
#pragma once

#include <cstddef>

#include "utils/utils.h"

#define UNDO_MAXCLIENTS 50      // size of the client table
#define UNDO_MAXGROUPS 1000     // groups the history keeps
#define UNDO_DELIMITER (-1)     // client index of a group delimiter

typedef void (*UndoProc)(void);
// Redoes or undoes one event; data is the client's record as it filled it.
typedef void (*UndoEventProc)(void *data);

struct UndoClient {
    char *uc_name;              // private copy
    UndoProc uc_init;           // before every undo or redo (may be NULL)
    UndoProc uc_done;           // after it (may be NULL)
    UndoEventProc uc_forw;      // redoes one event (may be NULL)
    UndoEventProc uc_back;      // undoes one event (may be NULL)
};

// One list node; the client's bytes follow the header directly.
struct UndoEvent {
    int ue_client;              // client index, UNDO_DELIMITER for a delimiter
    UndoEvent *ue_older;        // NULL at the oldest
    UndoEvent *ue_newer;        // NULL at the newest
};

// The data area of an event (pointer-aligned, right after the header).
inline void *UndoEventData(UndoEvent *ev) { return (void *)(ev + 1); }

// Recording is off while this is above 0; the database reads it directly
// to skip building undo records.
extern int UndoDisableCount;

// Empties the history and turns recording on; both words are ignored.
bool UndoInit(const char *logFile = nullptr, const char *mode = nullptr);

// Registers a client and returns its index, or -1 when the table is full.
// The read and write procedures are accepted for compatibility and not kept.
int UndoAddClient(UndoProc init, UndoProc done, UndoEventProc readEvent,
                  UndoEventProc writeEvent, UndoEventProc forw,
                  UndoEventProc back, const char *name);

// A new event of the client after the current position; returns its data
// area (size bytes) for the client to fill, or NULL while recording is off.
void *UndoNewEvent(int client, size_t size);

// Ends the current command's group; a command that recorded nothing adds
// no group.
void UndoCloseGroup(void);

// Undo and redo up to n whole groups; return the number done.
int UndoBackward(int n);
int UndoForward(int n);

// Nested switching of recording; UndoEnable never goes below 0.
void UndoDisable(void);
void UndoEnable(void);

// Forgets the whole history.
void UndoFlush(void);

// Back to the state at program start, for the tests: no history, no
// clients, recording on.
void UndoReset(void);
