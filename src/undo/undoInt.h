// undo: what only the undo module (and its tests) sees.
#pragma once

#include "undo/undo.h"

// The newer neighbour; the oldest event for NULL.
UndoEvent *undoNextEvent(UndoEvent *ev);
// The older neighbour; NULL for NULL.
UndoEvent *undoPrevEvent(UndoEvent *ev);

// Frees everything after the current position (the redo part).
void undoMemTruncate(void);
// Drops the oldest groups beyond UNDO_MAXGROUPS.
void undoFreeHead(void);

// Engine state, exposed for inspection.
extern UndoClient undoClientTable[UNDO_MAXCLIENTS];
extern int undoNumClients;
extern UndoEvent *undoLogHead;      // oldest event
extern UndoEvent *undoLogTail;      // newest event
extern UndoEvent *undoLogCur;       // new events go after it; NULL: all undone
extern int undoNumRecentEvents;     // events since the last delimiter
extern int undoNumCommands;         // delimiters in the list
