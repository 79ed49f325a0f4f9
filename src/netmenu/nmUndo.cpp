// Undo and redo of netlist changes: each event holds its kind and two
// names (either may be none), copied into the event.
#include <cstddef>
#include <cstring>

#include "netmenu/nmInt.h"

#include "textio/textio.h"
#include "undo/undo.h"

// Records netlist changes as undo events and plays them back through the ordinary netlist
// functions. NMUndo packs a change into one event, nmUndoForw repeats it and nmUndoBack applies
// its opposite, after which nmUndoDone refreshes the selection. Nothing is recorded until
// NMUndoInit has obtained a client number.
bool nmUndoCalled = false;
static int nmUndoClient = -1;

struct nmUndoEvent {
    int ne_kind;
    int ne_len[2];          // -1: no name
    char ne_text[4];        // both names with their zeros, allocated to length
};

// For "a" and "bc" the text is a, zero, b, c, zero, so the second name starts at 1 + 1 = 2;
// without a first name it starts at 0.
static const char *nmUndoName(nmUndoEvent *e, int which)
{
    if (e->ne_len[which] < 0)
        return nullptr;
    return which == 0 ? e->ne_text : e->ne_text + (e->ne_len[0] < 0 ? 0 : e->ne_len[0] + 1);
}

void NMUndo(const char *first, const char *second, int kind)
{
    if (nmUndoClient < 0)
        return;
    int len0 = first != nullptr ? (int) strlen(first) : -1;
    int len1 = second != nullptr ? (int) strlen(second) : -1;
    // A missing name has length -1 and so adds 0 bytes; "a" and "bc" add 2 + 3, and the last 1 is
    // spare.
    size_t size = offsetof(nmUndoEvent, ne_text) + (size_t) (len0 + 1) + (size_t) (len1 + 1) + 1;
    nmUndoEvent *e = (nmUndoEvent *) UndoNewEvent(nmUndoClient, size);
    if (e == nullptr)
        return;
    e->ne_kind = kind;
    e->ne_len[0] = len0;
    e->ne_len[1] = len1;
    char *p = e->ne_text;
    if (first != nullptr) {
        memcpy(p, first, (size_t) len0 + 1);
        p += len0 + 1;
    }
    if (second != nullptr)
        memcpy(p, second, (size_t) len1 + 1);
}

static void nmUndoForw(void *data)
{
    nmUndoEvent *e = (nmUndoEvent *) data;
    const char *first = nmUndoName(e, 0), *second = nmUndoName(e, 1);
    nmUndoCalled = true;
    switch (e->ne_kind) {
    case NMUE_ADD: NMAddTerm(first, second); break;
    case NMUE_REMOVE: NMDeleteTerm(first); break;
    case NMUE_SELECT: NMSelectNet(first); break;
    case NMUE_NETLIST: NMNewNetlist(first); break;
    default: break;
    }
}

// For a selection or netlist change the second name is the earlier one, null if there was none;
// for a removal it is the terminal whose net the first rejoins.
static void nmUndoBack(void *data)
{
    nmUndoEvent *e = (nmUndoEvent *) data;
    const char *first = nmUndoName(e, 0), *second = nmUndoName(e, 1);
    nmUndoCalled = true;
    switch (e->ne_kind) {
    case NMUE_ADD: NMDeleteTerm(first); break;
    case NMUE_REMOVE: NMAddTerm(first, second); break;
    case NMUE_SELECT: NMSelectNet(second); break;
    case NMUE_NETLIST: NMNewNetlist(second); break;
    default: break;
    }
}

// After a playback the selection's points follow the changed nets.
static void nmUndoDone()
{
    if (!nmUndoCalled)
        return;
    nmUndoCalled = false;
    // Selecting again is no change of the user's, so it must not be recorded as a new event.
    UndoDisable();
    NMSelectNet(nmCurrentNet);
    UndoEnable();
}

// A second call does nothing once registered; after a failure the number is still negative, so a
// later call tries again.
void NMUndoInit()
{
    if (nmUndoClient >= 0)
        return;
    nmUndoClient = UndoAddClient(nullptr, nmUndoDone, nullptr, nullptr, nmUndoForw, nmUndoBack,
                                 "net-list");
    if (nmUndoClient < 0)
        TxError("Couldn't add net-list as an undo client!\n");
}

void nmUndoReset()
{
    nmUndoClient = -1;
    nmUndoCalled = false;
}
