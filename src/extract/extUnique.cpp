// Unique node names: a name label lying on several unconnected nodes of a
// cell is made unique by relabelling all but one of them (or, restricted,
// only names ending in '#', with warnings about the others).

#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "extract/extInt.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

namespace {
// The value of a name entry once its duplicates have been handled.
ExtRegion extUniqueHandled;

// Keeps the region's position at the lowest plane, then the leftmost and lowest tile. The warnings
// build the node name from it.
int extUniqueTileFunc(Tile *tile, int plane, ExtRegionSearch *s)
{
    ExtRegion *r = s->region;
    if (plane < r->plane) {
        r->plane = plane;
        r->type = TiGetType(tile);
        r->x = LEFT(tile);
        r->y = BOTTOM(tile);
    } else if (plane == r->plane && (LEFT(tile) < r->x || (LEFT(tile) == r->x && BOTTOM(tile) < r->y))) {
        r->type = TiGetType(tile);
        r->x = LEFT(tile);
        r->y = BOTTOM(tile);
    }
    return 0;
}

// Handles one name for all the regions of the cell at once. The keeper is the region where the
// clash was noticed, which is the second one carrying the name: with regions A, B and C all
// labelled x, B keeps x, A gets x_uq0 and C gets x_uq1. Returns the number of warnings, which is 0
// when labels were changed.
int extMakeUnique(CellDef *def, ExtLabelRef *ref, ExtRegion *keeper, ExtRegion *list,
                  HashTable *names, bool all)
{
    // Copied because the label that holds this text may be erased below.
    std::string N = ref->label->lab_text;
    char c = N.back();
    if (!all && c != '#') {
        // In restricted mode, a name ending in '!' may lie on several nodes without a warning.
        if (c == '!')
            return 0;
        int warnings = 0;
        // The keeper's labels are reported too, since nothing was renamed and none of them is
        // settled.
        for (ExtRegion *r = list; r != nullptr; r = r->next)
            for (ExtLabelRef *l = r->labels; l != nullptr; l = l->next) {
                if (l->label == nullptr || N != l->label->lab_text)
                    continue;
                char gen[256], msg[600];
                extGenName(gen, sizeof gen, r->plane, r->x, r->y);
                snprintf(msg, sizeof msg,
                         "Non-global label \"%s\" attached to more than one unconnected node: %s",
                         N.c_str(), gen);
                // Grown by one unit on each side so that a label on a single point still gives a
                // visible area: a point at (5, 5) becomes 4 to 6.
                Rect fr = {{l->label->lab_rect.r_xbot - 1, l->label->lab_rect.r_ybot - 1},
                           {l->label->lab_rect.r_xbot + 1, l->label->lab_rect.r_ybot + 1}};
                DBWFeedbackAdd(&fr, msg, def, 1, GR_STYLE_MEDIUM);
                warnings++;
            }
        return warnings;
    }
    int k = 0;
    for (ExtRegion *r = list; r != nullptr; r = r->next) {
        if (r == keeper)
            continue;
        // Every reference of this region to the name forgets its label
        // before any is erased: erasing one removes its identical twins.
        struct Old {
            Rect rect;
            int pos;
            TileType type;
        };
        std::vector<Old> old;
        for (ExtLabelRef *l = r->labels; l != nullptr; l = l->next) {
            if (l->label == nullptr || N != l->label->lab_text)
                continue;
            old.push_back({l->label->lab_rect, l->label->lab_just, l->label->lab_type});
            l->label = nullptr;
        }
        if (old.empty())
            continue;
        char buf[1100];
        // Skips names already present in the cell: if it has a label x_uq0, the search goes on to
        // x_uq1. Looking up without creating keeps the rejected candidates out of the table.
        for (;;) {
            snprintf(buf, sizeof buf, "%s_uq%d", N.c_str(), k);
            if (HashLookOnly(names, buf) == nullptr)
                break;
            k++;
        }
        // All labels of one region get the same new name, since they lie on one node.
        for (Old &o : old) {
            DBEraseLabelsMatching(def, &o.rect, o.pos, o.type, N.c_str());
            DBPutLabel(def, &o.rect, o.pos, buf, o.type);
        }
        // The new name is not entered in the table, so the number has to move on here or the next
        // region would receive the same one.
        k++;
    }
    return 0;
}

int extUniqueCell(CellDef *def, bool all)
{
    HashTable names;
    HashInit(&names, 32, HT_STRINGKEYS);
    TxPrintf("Processing %s\n", def->cd_name);
    TxFlush();
    ExtRegion *list = ExtFindRegions(def, &TiPlaneRect, &DBAllButSpaceBits,
                                     ExtCurStyle->nodeConnect, ExtUnvisited,
                                     extNewNodeRegionHier, extUniqueTileFunc);
    ExtAttachLabels(def, ExtCurStyle->nodeConnect);
    // The names are entered before any relabelling, even those of labels attached to no region, so
    // that generated names avoid them as well. The values stay null until a region claims the
    // name.
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
        if (ExtLabelKind(lab->lab_text, EXT_LABEL_NAME))
            HashFind(&names, lab->lab_text);
    int warnings = 0;
    for (ExtRegion *r = list; r != nullptr; r = r->next)
        for (ExtLabelRef *l = r->labels; l != nullptr; l = l->next) {
            if (l->label == nullptr || !ExtLabelKind(l->label->lab_text, EXT_LABEL_NAME))
                continue;
            HashEntry *he = HashFind(&names, l->label->lab_text);
            // A name goes from null to the first region that carries it, and on a second region to
            // the handled mark. The same region meeting its own name again is no clash, and a
            // third region starts no second round because extMakeUnique has already dealt with it.
            if (he->h_value == nullptr) {
                he->h_value = (ClientData)r;
            } else if (he->h_value != (ClientData)r && he->h_value != (ClientData)&extUniqueHandled) {
                // Marked before the relabelling, which frees the label whose
                // text the lookup used.
                he->h_value = (ClientData)&extUniqueHandled;
                warnings += extMakeUnique(def, l, r, list, &names, all);
            }
        }
    HashKill(&names);
    ExtFreeRegionList(list);
    ExtClearTileMarks(def, ExtUnvisited);
    if (warnings > 0)
        TxError("%s: %d warnings\n", def->cd_name, warnings);
    return warnings;
}

// Pushes each cell once, parents before the cells they use, so the root is popped last. An
// internal cell is skipped together with what is reachable only through it.
void extUniquePush(CellDef *def, Stack *stack)
{
    if (def->cd_client != 0 || (def->cd_flags & CELL_INTERNAL))
        return;
    def->cd_client = (ClientData)1;
    StackPush((ClientData)def, stack);
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            extUniquePush(use->cu_def, (Stack *)cd);
            return 0;
        },
        (ClientData)stack);
}
} // namespace

void ExtUniqueAll(CellUse *root, bool all)
{
    if (ExtCurStyle == nullptr)
        return;
    DBReadCellsInArea(root, &root->cu_def->cd_bbox);
    DBFixTimestamps();
    DBCellEnumDefs(
        0, [](CellDef *d, ClientData) -> int { d->cd_client = 0; return 0; }, nullptr);
    Stack *stack = StackNew(100);
    extUniquePush(root->cu_def, stack);
    int total = 0;
    for (CellDef *def; (def = (CellDef *)StackPop(stack)) != nullptr;) {
        def->cd_client = 0;
        // Goes on popping after an interrupt instead of leaving the loop, so that the marks of the
        // remaining cells are still cleared.
        if (SigInterruptPending)
            continue;
        total += extUniqueCell(def, all);
    }
    StackFree(stack);
    if (total > 0)
        TxError("%d uncorrected errors (see the feedback info)\n", total);
}
