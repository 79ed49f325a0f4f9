// Undo and redo of colour changes: one event per changed entry, the bars
// redrawn once per undo or redo in every window whose entry changed.
#include <cstring>

#include "cmwind/cmwInt.h"

#include "graphics/graphics.h"
#include "undo/undo.h"

// One event keeps the entry's colour from before and after the change, so the same record serves
// undo (ce_old) and redo (ce_new).
struct cmwUndoEvent {
    int ce_index;
    int ce_old[3];
    int ce_new[3];
};

static int cmwUndoClient = -1;
// Flags rather than a list: an entry set by several events between cmwUndoStart and cmwUndoDone is
// still redrawn once.
static bool cmwChanged[GR_NUM_COLORS];

static void cmwUndoStart()
{
    memset(cmwChanged, 0, sizeof cmwChanged);
}

static void cmwUndoDone()
{
    for (int i = 0; i < GR_NUM_COLORS; i++)
        if (cmwChanged[i])
            cmwRedrawBars(i);
}

static void cmwUndoSet(int index, const int rgb[3])
{
    // The index reaches both the colour map and cmwChanged, so one outside the map is dropped
    // here.
    if (index < 0 || index >= GR_NUM_COLORS)
        return;
    GrPutColor(index, rgb[0], rgb[1], rgb[2]);
    cmwChanged[index] = true;
}

static void cmwUndoForw(void *data)
{
    cmwUndoEvent *e = (cmwUndoEvent *) data;
    cmwUndoSet(e->ce_index, e->ce_new);
}

static void cmwUndoBack(void *data)
{
    cmwUndoEvent *e = (cmwUndoEvent *) data;
    cmwUndoSet(e->ce_index, e->ce_old);
}

void CMWundoInit()
{
    cmwUndoClient = UndoAddClient(cmwUndoStart, cmwUndoDone, nullptr, nullptr, cmwUndoForw,
                                  cmwUndoBack, "color map");
}

void cmwUndoColor(int index, int oldR, int oldG, int oldB, int newR, int newG, int newB)
{
    // The id is -1 until CMWundoInit has run; a change made before that goes unrecorded.
    if (cmwUndoClient < 0)
        return;
    cmwUndoEvent *e = (cmwUndoEvent *) UndoNewEvent(cmwUndoClient, sizeof(cmwUndoEvent));
    // Without an event the colour change stands but cannot be undone.
    if (e == nullptr)
        return;
    e->ce_index = index;
    e->ce_old[0] = oldR;
    e->ce_old[1] = oldG;
    e->ce_old[2] = oldB;
    e->ce_new[0] = newR;
    e->ce_new[1] = newG;
    e->ce_new[2] = newB;
}
