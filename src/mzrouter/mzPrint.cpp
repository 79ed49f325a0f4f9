// Printouts of the router's records and path points, for the test
// commands and the search's debugging output.

#include "mzrouter/mzInternal.h"
#include "textio/textio.h"

// The bounds test comes before the table lookup, so a negative or too large type gives
// "(unknown)", and so does a type without a name. The result is not null and can go straight to a
// %s.
const char *MZTypeName(TileType t)
{
    const char *name = t >= 0 && t < TT_MAXTYPES ? DBTypeLongNameTbl[t] : nullptr;
    return name != nullptr ? name : "(unknown)";
}

// The list items are taken as RouteLayer pointers through a cast, so a list of contacts must go to
// MZPrintRouteContactNames instead. An empty list prints just the tab and the line end.
void MZPrintRouteLayerNames(List *layers)
{
    TxPrintf("\t");
    for (List *l = layers; l != nullptr; l = l->list_next)
        TxPrintf("%s ", MZTypeName(((RouteLayer *)l->list_first)->rl_routeType.rt_tileType));
    TxPrintf("\n");
}

void MZPrintRouteContactNames(List *contacts)
{
    TxPrintf("\t");
    for (List *l = contacts; l != nullptr; l = l->list_next)
        TxPrintf("%s ",
                 MZTypeName(((RouteContact *)l->list_first)->rc_routeType.rt_tileType));
    TxPrintf("\n");
}

// One line of "name(value) " items for the entries of a per-type table
// that hold a rule, the subcell entry last.
static void mzPrintTypeTable(const int *table)
{
    // A negative entry means that there is no rule. Zero is a rule of its own and is printed.
    for (int t = 0; t < TT_MAXTYPES; t++)
        if (table[t] >= 0)
            TxPrintf("%s(%d) ", MZTypeName(t), table[t]);
    if (table[MZ_SUBCELL] >= 0)
        TxPrintf("%s(%d) ", "SUBCELL", table[MZ_SUBCELL]);
    TxPrintf("\n");
}

void MZPrintRouteType(RouteType *rt)
{
    TxPrintf("\tROUTETYPE:\n");
    TxPrintf("\t\ttileType = %s\n", MZTypeName(rt->rt_tileType));
    TxPrintf("\t\tactive = %s\n", rt->rt_active ? "TRUE" : "FALSE");
    TxPrintf("\t\twidth = %d\n", rt->rt_width);
    TxPrintf("\t\tspacing = ");
    mzPrintTypeTable(rt->rt_spacing);
    TxPrintf("\t\teffWidth = %d\n", rt->rt_effWidth);
    // These two lines carry no label: the first holds the low bloats and the second the high ones.
    mzPrintTypeTable(rt->rt_bloatLow);
    mzPrintTypeTable(rt->rt_bloatHigh);
    TxPrintf("\t\tnext = %s\n",
             rt->rt_next != nullptr ? MZTypeName(rt->rt_next->rt_tileType) : "(nil)");
}

void MZPrintRouteLayer(RouteLayer *rl)
{
    TxPrintf("ROUTE LAYER:\n");
    MZPrintRouteType(&rl->rl_routeType);
    // A layer with a negative plane number prints "none", since such a number cannot index the
    // name table.
    TxPrintf("\tplaneNum = %d (%s)\n", rl->rl_planeNum,
             rl->rl_planeNum >= 0 ? DBPlaneLongNameTbl[rl->rl_planeNum] : "none");
    TxPrintf("\tcontactL = ");
    for (List *l = rl->rl_contactL; l != nullptr; l = l->list_next) {
        RouteContact *rc = (RouteContact *)l->list_first;
        // Either end of the contact may be this layer, so the comparison picks the far end to
        // name.
        RouteLayer *other = rc->rc_rLayer1 == rl ? rc->rc_rLayer2 : rc->rc_rLayer1;
        TxPrintf("%s", MZTypeName(rc->rc_routeType.rt_tileType));
        TxPrintf("(to %s) ", MZTypeName(other->rl_routeType.rt_tileType));
    }
    TxPrintf("\n");
    TxPrintf("\thCost = %d\n", rl->rl_hCost);
    TxPrintf("\tvCost = %d\n", rl->rl_vCost);
    TxPrintf("\tjogCost = %d\n", rl->rl_jogCost);
    TxPrintf("\thintCost = %d\n", rl->rl_hintCost);
}

void MZPrintRouteLayers(RouteLayer *layers)
{
    for (RouteLayer *rl = layers; rl != nullptr; rl = rl->rl_next) {
        MZPrintRouteLayer(rl);
        // The pause comes between two layers and not after the last, so a single layer prints
        // without a stop.
        if (rl->rl_next != nullptr)
            TxMore("");
    }
}

void MZPrintRouteContact(RouteContact *rc)
{
    TxPrintf("ROUTE CONTACT:\n");
    MZPrintRouteType(&rc->rc_routeType);
    TxPrintf("\trLayer1 = %s\n", MZTypeName(rc->rc_rLayer1->rl_routeType.rt_tileType));
    TxPrintf("\trLayer2 = %s\n", MZTypeName(rc->rc_rLayer2->rl_routeType.rt_tileType));
    TxPrintf("\tcost = %d\n", rc->rc_cost);
}

void MZPrintRouteContacts(RouteContact *contacts)
{
    for (RouteContact *rc = contacts; rc != nullptr; rc = rc->rc_next) {
        MZPrintRouteContact(rc);
        if (rc->rc_next != nullptr)
            TxMore("");
    }
}

// The set bits among the five ordinary extend codes.
static void mzPrintExtendCodes(int code, const char *upWord)
{
    // The codes are tested as separate bits, and a code with none of these five prints just the
    // closing brace. The caller opens the brace and supplies upWord with its own spacing.
    if (code & EC_RIGHT)
        TxPrintf("right ");
    if (code & EC_LEFT)
        TxPrintf("left ");
    if (code & EC_UP)
        TxPrintf("%s", upWord);
    if (code & EC_DOWN)
        TxPrintf("down ");
    if (code & EC_CONTACTS)
        TxPrintf("contacts ");
    TxPrintf("}\n");
}

void mzPrintPathRecord(RoutePath *path)
{
    TxPrintf("ROUTE PATH:");
    TxPrintf("  layer = %s", MZTypeName(path->rp_rLayer->rl_routeType.rt_tileType));
    TxPrintf(" entry = (%d, %d)", path->rp_entry.p_x, path->rp_entry.p_y);
    TxPrintf(" cost = %.0f", DoubleToReal(path->rp_cost));
    TxPrintf(" extCode = { ");
    mzPrintExtendCodes(path->rp_extendCode, "up");
}

void MZPrintRoutePath(RoutePath *path)
{
    // Follows rp_back, so the points come out from the end of the path back to its start.
    for (RoutePath *p = path; p != nullptr; p = p->rp_back)
        mzPrintPathRecord(p);
}

void MZPrintPathPoint(RoutePath *path)
{
    if (path == nullptr) {
        TxPrintf("  NULL Path.\n");
        return;
    }
    // The orientation is stored as a character: 'H' or 'V' for the run that reached the point, 'O'
    // for a start or contact point.
    TxPrintf("  point=(%d,%d), layer=%s, orient = '%c'", path->rp_entry.p_x, path->rp_entry.p_y,
             MZTypeName(path->rp_rLayer->rl_routeType.rt_tileType), path->rp_orient);
    TxPrintf(", togo=%.0f", DoubleToReal(path->rp_togo));
    TxPrintf(", cost=%.0f\n", DoubleToReal(path->rp_cost));
    TxPrintf("    extendCode = { ");
    mzPrintExtendCodes(path->rp_extendCode, "up ");
}

int mzPrintDestTagFunc(Tile *tile, TreeContext *)
{
    // A client field still at its default marks a tile without a tag. Returning 0 in either case
    // keeps the tile search going.
    if (TiGetClient(tile) == CLIENTDEFAULT)
        return 0;
    // The bounds are those of the tile in its own cell; the context that could transform them to
    // the root is not used.
    TxPrintf("tile %lx  (x: %d to %d, y: %d to %d)\n", (unsigned long)(uintptr_t)tile, LEFT(tile),
             RIGHT(tile), BOTTOM(tile), TOP(tile));
    return 0;
}

void MZPrintDestTags(Rect *area)
{
    if (mzRouteUse == nullptr) {
        TxPrintf("Can not dump tags, until mzRouteUse is initialed.\n");
        TxPrintf("(Do an iroute first.)\n");
        return;
    }
    HierContext scx = mzRouteContext(*area);
    DBTreeSrTiles(&scx, &DBAllTypeBits, 0, mzPrintDestTagFunc, nullptr);
}
