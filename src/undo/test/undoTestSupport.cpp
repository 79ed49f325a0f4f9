/*
 * Renders the undo log as names by following the newer links; a delimiter's index of -1 must not
 * reach the table lookup.
 */
#include "undo/test/undoTestSupport.h"

#include "undo/undoInt.h"

std::vector<std::string> UndoTestEventClients()
{
    std::vector<std::string> names;
    for (UndoEvent *ev = undoLogHead; ev != nullptr; ev = ev->ue_newer)
        names.push_back(ev->ue_client == UNDO_DELIMITER ? "|"
                                                        : undoClientTable[ev->ue_client].uc_name);
    return names;
}
