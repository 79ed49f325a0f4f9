// The undo engine: one doubly linked list of events, oldest first, with
// delimiters between commands and a current position that separates what
// can be undone from what can be redone.
#include "undo/undoInt.h"

#include "utils/utils.h"

UndoClient undoClientTable[UNDO_MAXCLIENTS];
int undoNumClients = 0;

int UndoDisableCount = 0;

UndoEvent *undoLogHead = nullptr;
UndoEvent *undoLogTail = nullptr;
UndoEvent *undoLogCur = nullptr;
int undoNumRecentEvents = 0;
int undoNumCommands = 0;

// Frees every event and empties the list.
static void undoFreeAll(void)
{
    UndoEvent *ev = undoLogHead;
    while (ev != nullptr) {
        UndoEvent *newer = ev->ue_newer;
        freeZamix(ev);
        ev = newer;
    }
    undoLogHead = undoLogTail = undoLogCur = nullptr;
    undoNumRecentEvents = 0;
    undoNumCommands = 0;
}

bool UndoInit(const char *, const char *)
{
    UndoDisableCount = 0;
    undoFreeAll();
    return true;
}

int UndoAddClient(UndoProc init, UndoProc done, UndoEventProc, UndoEventProc,
                  UndoEventProc forw, UndoEventProc back, const char *name)
{
    if (undoNumClients >= UNDO_MAXCLIENTS)
        return -1;
    UndoClient *uc = &undoClientTable[undoNumClients];
    uc->uc_name = StrDup(nullptr, name);
    uc->uc_init = init;
    uc->uc_done = done;
    uc->uc_forw = forw;
    uc->uc_back = back;
    return undoNumClients++;
}

UndoEvent *undoNextEvent(UndoEvent *ev)
{
    return ev == nullptr ? undoLogHead : ev->ue_newer;
}

UndoEvent *undoPrevEvent(UndoEvent *ev)
{
    return ev == nullptr ? nullptr : ev->ue_older;
}

void undoMemTruncate(void)
{
    if (undoLogCur == nullptr) {
        undoFreeAll();
        return;
    }
    // Only a complete command can be followed by a redo part; the list is
    // cut here anyway so that it stays well linked.
    if (undoLogCur->ue_client != UNDO_DELIMITER)
        ReportBotch("undoMemTruncate");
    UndoEvent *ev = undoLogCur->ue_newer;
    while (ev != nullptr) {
        UndoEvent *newer = ev->ue_newer;
        if (ev->ue_client == UNDO_DELIMITER)
            undoNumCommands--;
        freeZamix(ev);
        ev = newer;
    }
    undoLogCur->ue_newer = nullptr;
    undoLogTail = undoLogCur;
}

void undoFreeHead(void)
{
    while (undoNumCommands > UNDO_MAXGROUPS) {
        UndoEvent *ev = undoLogHead;
        while (ev != nullptr && ev != undoLogCur && ev->ue_client != UNDO_DELIMITER) {
            UndoEvent *newer = ev->ue_newer;
            freeZamix(ev);
            ev = newer;
        }
        if (ev == nullptr || ev == undoLogCur) {
            ReportBotch("undoFreeHead");
            undoLogHead = ev;
            if (ev != nullptr)
                ev->ue_older = nullptr;
            else
                undoFreeAll();
            return;
        }
        // ev is the delimiter that ends the oldest group: it goes too.
        UndoEvent *newer = ev->ue_newer;
        freeZamix(ev);
        undoNumCommands--;
        undoLogHead = newer;
        if (newer != nullptr) {
            newer->ue_older = nullptr;
        } else {
            undoLogTail = undoLogCur = nullptr;
        }
    }
}

// Links a new event after the current position, freeing the redo part
// first, and makes it the tail and the current position.
static void undoAppend(UndoEvent *ev)
{
    if (undoLogCur != nullptr) {
        if (undoLogCur->ue_newer != nullptr)
            undoMemTruncate();
    } else if (undoLogHead != nullptr) {
        // Everything was undone: nothing of the old history can be redone.
        undoMemTruncate();
    }
    ev->ue_newer = nullptr;
    ev->ue_older = undoLogCur;
    if (undoLogCur != nullptr)
        undoLogCur->ue_newer = ev;
    else
        undoLogHead = ev;
    undoLogTail = ev;
    undoLogCur = ev;
}

void *UndoNewEvent(int client, size_t size)
{
    if (UndoDisableCount > 0)
        return nullptr;
    if (client < 0 || client >= undoNumClients) {
        ReportBotch("UndoNewEvent");
        return nullptr;
    }
    UndoEvent *ev = (UndoEvent *)mallocZamix(sizeof(UndoEvent) + size);
    ev->ue_client = client;
    undoAppend(ev);
    undoNumRecentEvents++;
    return UndoEventData(ev);
}

void UndoCloseGroup(void)
{
    if (UndoDisableCount > 0 || undoNumRecentEvents == 0)
        return;
    undoNumRecentEvents = 0;
    undoNumCommands++;
    UndoEvent *ev = (UndoEvent *)mallocZamix(sizeof(UndoEvent));
    ev->ue_client = UNDO_DELIMITER;
    undoAppend(ev);
    if (undoNumCommands >= UNDO_MAXGROUPS)
        undoFreeHead();
}

static void undoCallInit(void)
{
    for (int i = 0; i < undoNumClients; i++)
        if (undoClientTable[i].uc_init != nullptr)
            (*undoClientTable[i].uc_init)();
}

static void undoCallDone(void)
{
    for (int i = 0; i < undoNumClients; i++)
        if (undoClientTable[i].uc_done != nullptr)
            (*undoClientTable[i].uc_done)();
}

int UndoBackward(int n)
{
    undoCallInit();
    undoNumRecentEvents = 0;
    UndoDisableCount++;

    UndoEvent *ev = undoLogCur;
    int count = 0;
    while (count < n && ev != nullptr) {
        // One group: from the delimiter that ends it (or its newest event)
        // back to the delimiter before it.
        do {
            if (ev->ue_client != UNDO_DELIMITER) {
                UndoEventProc back = undoClientTable[ev->ue_client].uc_back;
                if (back != nullptr)
                    (*back)(UndoEventData(ev));
            }
            ev = ev->ue_older;
        } while (ev != nullptr && ev->ue_client != UNDO_DELIMITER);
        count++;
    }

    UndoDisableCount--;
    undoLogCur = ev;
    undoCallDone();
    return count;
}

int UndoForward(int n)
{
    undoCallInit();
    UndoEvent *ev = undoNextEvent(undoLogCur);
    int count = 0;
    if (ev != nullptr) {
        undoNumRecentEvents = 0;
        UndoDisableCount++;
        while (count < n && ev != nullptr) {
            while (ev != nullptr && ev->ue_client != UNDO_DELIMITER) {
                UndoEventProc forw = undoClientTable[ev->ue_client].uc_forw;
                if (forw != nullptr)
                    (*forw)(UndoEventData(ev));
                ev = ev->ue_newer;
            }
            count++;
            if (ev == nullptr) {
                // An unfinished group at the newest end counts as redone.
                undoLogCur = undoLogTail;
                break;
            }
            undoLogCur = ev;
            ev = ev->ue_newer;
        }
        UndoDisableCount--;
    }
    undoCallDone();
    return count;
}

void UndoDisable(void)
{
    UndoDisableCount++;
}

void UndoEnable(void)
{
    if (UndoDisableCount > 0)
        UndoDisableCount--;
}

void UndoFlush(void)
{
    UndoEvent *ev = undoLogTail;
    while (ev != undoLogHead) {
        if (ev == nullptr) {
            ReportBotch("UndoFlush");
            break;
        }
        UndoEvent *older = ev->ue_older;
        freeZamix(ev);
        ev = older;
    }
    if (undoLogHead != nullptr)
        freeZamix(undoLogHead);
    undoLogHead = undoLogTail = undoLogCur = nullptr;
    undoNumRecentEvents = 0;
    undoNumCommands = 0;
}

void UndoReset(void)
{
    UndoInit();
    for (int i = 0; i < undoNumClients; i++) {
        freeZamix(undoClientTable[i].uc_name);
        undoClientTable[i] = UndoClient{};
    }
    undoNumClients = 0;
}
