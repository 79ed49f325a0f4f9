// "iroute route": a start point (the cursor, a label, given coordinates)
// and a destination (the box, a label, a rectangle, the selection), the
// layers the route may start and end on, one maze route, and the route
// copied into the edit cell, where it becomes the selection.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "drc/drc.h"
#include "irouter/irInternal.h"
#include "select/select.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "windows/windows.h"

// How far beyond the route cell, its start and its destinations a route
// may go (at least; a quarter of the larger side for big cells).
#define IR_ROUTE_MARGIN 100

static bool irListHas(List *list, void *item)
{
    return ListContainsP((ClientData)item, list);
}

// ---- the options ----

static const char *const irRouteOptions[] = {
    "-dbox", "-dlabel", "-dlayers", "-drect", "-dselection",
    "-scursor", "-slabel", "-slayers", "-spoint", nullptr,
};
// The values index irRouteOptions, because Lookup returns the position of the matching word. An
// option added to one must go into the other at the same place, or each option after it would run
// the wrong case.
enum {
    OPT_DBOX, OPT_DLABEL, OPT_DLAYERS, OPT_DRECT, OPT_DSELECTION,
    OPT_SCURSOR, OPT_SLABEL, OPT_SLAYERS, OPT_SPOINT,
};

// The active route layers of a layer list, added to list; FALSE after a
// message.
static bool irAddLayers(const char *text, List **list)
{
    TileTypeBitMask mask;
    if (!CmdParseLayers(text, &mask))
        return false;
    // The list is extended, not replaced, so repeating a layer option adds up its layers.
    // Prepending leaves them in the reverse of the irRouteLayers order, and a layer named twice
    // appears twice.
    for (RouteLayer *rl = irRouteLayers; rl != nullptr; rl = rl->rl_next)
        if (rl->rl_routeType.rt_active && TTMaskHasType(&mask, rl->rl_routeType.rt_tileType))
            *list = ListPrepend((ClientData)rl, *list);
    return true;
}

// n integers following word i; FALSE after a message.
static bool irCoordinates(TxCommand *cmd, int i, int n, int *out)
{
    // The last word needed is i + n, which must still lie below tx_argc. For -drect at word 2 the
    // four numbers are words 3 to 6, so with 6 words 2 + 4 >= 6 reports them incomplete, while 7
    // words are enough.
    if (i + n >= cmd->tx_argc) {
        TxError("Incomplete coordinates.\n");
        return false;
    }
    for (int k = 0; k < n; k++) {
        const char *w = cmd->tx_argv[i + 1 + k];
        if (!StrIsInt(w) || !StrToInt(w, &out[k])) {
            TxError("Noninteger coordinate: %s\n", w);
            return false;
        }
        // Beyond the planes there is nothing to route to, and the sums on
        // such a coordinate would overflow.
        if (out[k] <= TI_MINFINITY || out[k] >= TI_INFINITY) {
            TxError("Coordinate beyond the layout: %s\n", w);
            return false;
        }
    }
    return true;
}

// Nothing is routed until every word has been accepted; one bad option abandons the command. When
// a start or destination kind is given more than once the last one wins, whereas layer lists
// accumulate. The two lists belong to this function, and irRoute only reads them. Without options
// the route goes from the cursor to the box.
void irRouteCmd(WindowRec *w, TxCommand *cmd)
{
    int startType = ST_CURSOR, destType = DT_BOX;
    Point startPt = {0, 0};
    Rect destRect = {{0, 0}, {0, 0}};
    char *startLabel = nullptr, *destLabel = nullptr;
    List *startLayers = nullptr, *destLayers = nullptr;
    bool ok = true;
    // Words 0 and 1 are the command and its subcommand. Cases that take arguments advance i
    // themselves, so that the loop's own step lands on the next option.
    for (int i = 2; ok && i < cmd->tx_argc; i++) {
        const char *word = cmd->tx_argv[i];
        int opt = Lookup(word, irRouteOptions);
        // Lookup answers -1 for an abbreviation that fits several options and another negative
        // number for an unknown word, so -1 has to be tested before the general negative case.
        if (opt == -1) {
            TxError("Ambiguous option to 'iroute route':  '%s'\n", word);
            ok = false;
            break;
        }
        if (opt < 0) {
            TxError("Bad option to 'iroute route':  '%s'\n", word);
            ok = false;
            break;
        }
        int v[4];
        switch (opt) {
        case OPT_DBOX: destType = DT_BOX; break;
        case OPT_DSELECTION: destType = DT_SELECTION; break;
        case OPT_SCURSOR: startType = ST_CURSOR; break;
        case OPT_DLABEL:
        case OPT_SLABEL:
            if (i + 1 >= cmd->tx_argc) {
                TxError("Missing label.\n");
                // The break leaves only the switch; it is ok in the loop condition that ends the
                // parsing. The same holds for the failures in the other cases.
                ok = false;
                break;
            }
            if (opt == OPT_DLABEL) {
                destType = DT_LABEL;
                // The label is a pointer into the command's own words, not a copy, so it is good
                // only as long as cmd is.
                destLabel = cmd->tx_argv[++i];
            } else {
                startType = ST_LABEL;
                startLabel = cmd->tx_argv[++i];
            }
            break;
        case OPT_DLAYERS:
        case OPT_SLAYERS: {
            if (i + 1 >= cmd->tx_argc) {
                TxError("Missing layer list.\n");
                ok = false;
                break;
            }
            List **list = opt == OPT_DLAYERS ? &destLayers : &startLayers;
            if (!irAddLayers(cmd->tx_argv[++i], list)) {
                ok = false;
                break;
            }
            // The test is on the accumulated list: a second -dlayers that matches no active layer
            // passes if an earlier one found some.
            if (*list == nullptr) {
                TxError(opt == OPT_DLAYERS ? "No active route layers in destination list!\n"
                                           : "No active route layers in start list!\n");
                ok = false;
            }
            break;
        }
        case OPT_DRECT:
            if (!irCoordinates(cmd, i, 4, v)) {
                ok = false;
                break;
            }
            i += 4;
            destType = DT_RECT;
            destRect = Rect{{v[0], v[1]}, {v[2], v[3]}};
            break;
        case OPT_SPOINT:
            if (!irCoordinates(cmd, i, 2, v)) {
                ok = false;
                break;
            }
            i += 2;
            startType = ST_POINT;
            startPt = Point{v[0], v[1]};
            break;
        default: break;
        }
    }
    if (ok)
        irRoute(w, startType, &startPt, startLabel, startLayers, destType, &destRect, destLabel,
                destLayers);
    // Both lists are released here whether the route ran or a later option was rejected, including
    // what irAddLayers had gathered before the failure.
    ListDealloc(startLayers);
    ListDealloc(destLayers);
}

// ---- start and destination ----

static const Point irNoPoint = {TI_MINFINITY, TI_MINFINITY};
// irNoPoint and irNoRect are the failure results of irGetStartPoint and irGetDestRect.
// irCoordinates turns away typed values at or below TI_MINFINITY, so typed numbers do not enter
// with the marker's value.
static const Rect irNoRect = {{TI_MINFINITY, TI_MINFINITY}, {TI_MINFINITY, TI_MINFINITY}};

// Shared by the two label searches of irFindLabel. rect and type describe the first match and mean
// nothing while count is 0; further matches only raise count, which is how an ambiguous name is
// noticed.
struct irLabelArgs {
    const char *name;
    int count;
    Rect rect;          // in root coordinates
    TileType type;
};

// The enumeration covers all selected labels, so the text is compared here. The label's rectangle
// is in its own cell's coordinates and has to go through defToRoot. Returning 0 keeps the search
// going, which is needed to see a second match.
static int irSelLabelFunc(Label *lab, CellDef *, Transform *defToRoot, ClientData cdata)
{
    irLabelArgs *args = (irLabelArgs *)cdata;
    if (strcmp(lab->lab_text, args->name) == 0) {
        if (args->count++ == 0) {
            GeoTransRect(defToRoot, &lab->lab_rect, &args->rect);
            args->type = lab->lab_type;
        }
    }
    return 0;
}

// The search has already matched the name and hands over the rectangle ready to use, so unlike
// irSelLabelFunc this neither compares text nor transforms.
static int irNamedLabelFunc(Rect *rect, const char *, Label *lab, ClientData cdata)
{
    irLabelArgs *args = (irLabelArgs *)cdata;
    if (args->count++ == 0) {
        args->rect = *rect;
        args->type = lab->lab_type;
    }
    return 0;
}

// The label's rectangle in root coordinates: the only selected label of
// that text, else the only one of that hierarchical name.  FALSE after a
// message (silently after an interrupt).
static bool irFindLabel(const char *name, CellUse *use, bool start, Rect *out,
                        TileType *type = nullptr)
{
    const char *which = start ? "Start" : "Destination";
    irLabelArgs args = {name, 0, {{0, 0}, {0, 0}}, TT_SPACE};
    SelEnumLabels(&DBAllTypeBits, false, nullptr, irSelLabelFunc, (ClientData)&args);
    if (SigInterruptPending)
        return false;
    // Two selected labels of the same text end the search at once; the search by hierarchical name
    // is tried only when no selected label matched. That is also why args can be used again below
    // without a reset: its count is still 0.
    if (args.count >= 2) {
        TxError("%s label not unique:  ", which);
        TxError("more than one '%s' label selected!\n", name);
        return false;
    }
    if (args.count == 0) {
        DBSrLabelByName(use, name, irNamedLabelFunc, (ClientData)&args);
        if (SigInterruptPending)
            return false;
        if (args.count >= 2) {
            if (start) {
                TxError("Start label '%s' not unique:  select one.\n", name);
            } else {
                TxError("Destination label '%s' not unique:  ", name);
                TxError("select one.\n");
            }
            return false;
        }
        if (args.count == 0) {
            TxError("%s label '%s' not found.\n", which, name);
            return false;
        }
    }
    *out = args.rect;
    if (type != nullptr)
        *type = args.type;
    return true;
}

// The type of the label a start was found at (space for other kinds).
static TileType irStartLabelType = TT_SPACE;

// Gives the start in root coordinates, or irNoPoint after a failure. It also leaves the label's
// type in irStartLabelType for irRoute; the reset on entry keeps the type from an earlier labelled
// route from restricting this one.
static Point irGetStartPoint(int kind, Point *point, const char *label, CellUse *use)
{
    irStartLabelType = TT_SPACE;
    switch (kind) {
    case ST_CURSOR: {
        Point p;
        WindowRec *w = DBWGetPoint(&p, nullptr);
        if (w == nullptr) {
            TxError("Can not use cursor as start:");
            TxError("  cursor not in layout window.\n");
            return irNoPoint;
        }
        // The cells are compared, not the windows, so the cursor may be in a different window from
        // the route window as long as both show the same root cell.
        if (((CellUse *)w->w_surface)->cu_def != use->cu_def) {
            TxError("Can not use cursor as start:");
            TxError("cursor not in routecell.\n");
            return irNoPoint;
        }
        return p;
    }
    case ST_LABEL: {
        Rect r;
        if (!irFindLabel(label, use, true, &r, &irStartLabelType))
            return irNoPoint;
        // A label can cover an area but a route starts at a point, so the lower left corner stands
        // for the whole label.
        return r.r_ll;
    }
    case ST_POINT: {
        Point p;
        // Typed coordinates are those of the edit cell, while the routing is done in root
        // coordinates. With the edit cell placed unrotated at (100, 50), a typed 10 20 becomes
        // (110, 70).
        GeoTransPoint(&EditToRootTransform, point, &p);
        return p;
    }
    default:
        ReportBotch("irGetStartPoint");
        return irNoPoint;
    }
}

// The type of the label a destination was found at (space for other
// kinds).
static TileType irDestLabelType = TT_SPACE;

// The counterpart of irGetStartPoint for a single destination area, with irNoRect for failure and
// irDestLabelType as the side result. DT_SELECTION must not be passed, since a selection can yield
// many areas; irRoute collects those itself.
static Rect irGetDestRect(int kind, Rect *rect, const char *label, CellUse *use)
{
    irDestLabelType = TT_SPACE;
    switch (kind) {
    case DT_BOX: {
        CellDef *root;
        Rect box;
        if (!DBWGetBox(&root, &box)) {
            TxError("Can not use box for dest:  No Box.\n");
            return irNoRect;
        }
        if (root != use->cu_def) {
            TxError("Can not use box for dest:  ");
            TxError("box not in route cell.\n");
            return irNoRect;
        }
        return box;
    }
    case DT_LABEL: {
        Rect r;
        if (!irFindLabel(label, use, false, &r, &irDestLabelType))
            return irNoRect;
        return r;
    }
    case DT_RECT: {
        Rect r;
        // As with a typed start point, the rectangle is given in edit cell coordinates and is
        // moved to root coordinates.
        GeoTransRect(&EditToRootTransform, rect, &r);
        return r;
    }
    default:
        ReportBotch("irGetDestRect");
        return irNoRect;
    }
}

// ---- the layers at the start ----

static bool irContactPresentForLayer(RouteLayer *rl, const TileTypeBitMask *present)
{
    // A contact counts for both of the layers it joins, so a layer can be present at the point
    // without any paint of its own type there.
    for (RouteContact *rc = irRouteContacts; rc != nullptr; rc = rc->rc_next)
        if ((rc->rc_rLayer1 == rl || rc->rc_rLayer2 == rl)
            && TTMaskHasType(present, rc->rc_routeType.rt_tileType))
            return true;
    return false;
}

// A yes-or-no question; an empty answer or the end of input is yes.
static bool irAskYes(const char *name)
{
    static const char *const answers[] = {"no", "yes", nullptr};
    TxPrintf("Connect to %s? [yes] ", name);
    TxFlush();
    char buf[101];
    if (TxGetLine(buf, sizeof buf) == nullptr || buf[0] == '\0')
        return true;
    // Index 1 is "yes". "no" gives 0 and an unknown or ambiguous answer a negative number, so
    // anything but a recognised yes is a refusal.
    return Lookup(buf, answers) == 1;
}

// Builds a new two-element list, which the caller has to free.
static List *irContactLayers(RouteContact *rc)
{
    return ListPrepend((ClientData)rc->rc_rLayer2,
                       ListPrepend((ClientData)rc->rc_rLayer1, nullptr));
}

// Decides on which layers a route may begin at point: it narrows the candidates to active layers,
// looks at what material is there, and asks the user if that leaves several nodes. A null
// candidates means all route layers. The candidates are only read; the result is a new list owned
// by the caller, and is null when no candidate is active.
static List *irChooseLayers(CellUse *use, int mask, Point *point, List *candidates,
                            const char *word)
{
    bool endpts = DebugIsSet(irDebugId, irDebEndPts);
    if (endpts) {
        TxPrintf("----- argLayers:\n");
        MZPrintRouteLayerNames(candidates);
    }
    List *active = nullptr;
    if (candidates != nullptr) {
        for (List *l = candidates; l != nullptr; l = l->list_next)
            if (((RouteLayer *)l->list_first)->rl_routeType.rt_active)
                active = ListPrepend(l->list_first, active);
    } else {
        for (RouteLayer *rl = irRouteLayers; rl != nullptr; rl = rl->rl_next)
            if (rl->rl_routeType.rt_active)
                active = ListPrepend((ClientData)rl, active);
    }
    if (endpts) {
        TxPrintf("----- activeLayers:\n");
        MZPrintRouteLayerNames(active);
    }

    // The window's mask goes along, so what counts as present depends on what the window shows
    // expanded.
    TileTypeBitMask present = TouchingTypes(use, mask, point);

    List *contacts = nullptr, *contactLayers = nullptr;
    for (RouteContact *rc = irRouteContacts; rc != nullptr; rc = rc->rc_next) {
        if (!TTMaskHasType(&present, rc->rc_routeType.rt_tileType))
            continue;
        // A contact is offered as a node only if the route may use both its layers. If just one is
        // allowed, the contact is passed over here and that layer is still found below through
        // irContactPresentForLayer.
        if (!irListHas(active, rc->rc_rLayer1) || !irListHas(active, rc->rc_rLayer2))
            continue;
        contacts = ListPrepend((ClientData)rc, contacts);
        // Serves only for the membership test below, so a layer entered twice by two contacts does
        // no harm.
        contactLayers = ListPrepend((ClientData)rc->rc_rLayer2,
                                    ListPrepend((ClientData)rc->rc_rLayer1, contactLayers));
    }
    if (endpts) {
        TxPrintf("----- presentContacts:\n");
        MZPrintRouteContactNames(contacts);
        TxPrintf("----- presentContactLayers:\n");
        MZPrintRouteLayerNames(contactLayers);
    }

    List *layers = nullptr;
    for (List *l = active; l != nullptr; l = l->list_next) {
        RouteLayer *rl = (RouteLayer *)l->list_first;
        // A layer reached through an accepted contact is not a node of its own. For a point on one
        // contact between two active layers this gives c = 1 and n = 0, and both layers are used
        // without a question; without the skip n would be 2 and the user would be asked.
        if (irListHas(contactLayers, rl))
            continue;
        if (TTMaskHasType(&present, rl->rl_routeType.rt_tileType)
            || irContactPresentForLayer(rl, &present))
            layers = ListPrepend((ClientData)rl, layers);
    }
    if (endpts) {
        TxPrintf("----- presentLayers:\n");
        MZPrintRouteLayerNames(layers);
    }

    int c = ListLength(contacts), n = ListLength(layers);
    List *result = nullptr;
    // With nothing recognised at the point, the route may start on any of the active candidates.
    if (c == 0 && n == 0) {
        result = active;
        // The list has been handed over as the result; clearing active keeps the cleanup at the
        // end from freeing it.
        active = nullptr;
    } else if (c == 0 && n == 1) {
        result = ListPrepend(layers->list_first, nullptr);
    } else if (c == 1 && n == 0) {
        result = irContactLayers((RouteContact *)contacts->list_first);
    } else {
        TxPrintf("Multiple nodes present at %s point:", word);
        for (List *l = contacts; l != nullptr; l = l->list_next)
            TxPrintf("  %s", MZTypeName(((RouteContact *)l->list_first)->rc_routeType.rt_tileType));
        for (List *l = layers; l != nullptr; l = l->list_next)
            TxPrintf("  %s", MZTypeName(((RouteLayer *)l->list_first)->rl_routeType.rt_tileType));
        TxPrintf("\n");
        for (List *l = contacts; l != nullptr && result == nullptr; l = l->list_next) {
            RouteContact *rc = (RouteContact *)l->list_first;
            // The last remaining choice is taken without asking, so refusing all others still
            // yields a result. With one contact and two layers there are at most two questions:
            // the contact, then the first layer; the second layer follows by itself.
            bool last = l->list_next == nullptr && layers == nullptr;
            if (last || irAskYes(MZTypeName(rc->rc_routeType.rt_tileType)))
                result = irContactLayers(rc);
        }
        for (List *l = layers; l != nullptr && result == nullptr; l = l->list_next) {
            RouteLayer *rl = (RouteLayer *)l->list_first;
            if (l->list_next == nullptr || irAskYes(MZTypeName(rl->rl_routeType.rt_tileType)))
                result = ListPrepend((ClientData)rl, nullptr);
        }
    }
    ListDealloc(active);
    ListDealloc(contacts);
    ListDealloc(contactLayers);
    ListDealloc(layers);
    return result;
}

// ---- the route ----

struct irSelDestArgs {
    // The route layer's type, not that of the paint found: the search matches whatever connects to
    // the layer, but the destination is recorded on the layer itself.
    TileType type;
    std::vector<std::pair<Rect, TileType>> *dests;
};

static int irSelDestFunc(Rect *rect, TileType, ClientData cdata)
{
    irSelDestArgs *args = (irSelDestArgs *)cdata;
    args->dests->push_back({*rect, args->type});
    return 0;
}

// Copies the result cell into the edit cell and makes it the selection.
static void irPaintResult(CellUse *result, CellDef *rootDef)
{
    CellDef *resultDef = result->cu_def;
    Rect area = resultDef->cd_bbox;
    HierContext scx;
    scx.scx_use = result;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = area;
    // The result cell is in root coordinates, so this first copy needs the root-to-edit transform.
    // The same context is used again below with the identity, because the selection is kept in
    // root coordinates.
    scx.scx_trans = RootToEditTransform;
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, EditCellUse);
    DBRecomputeCellBbox(EditCellUse->cu_def);

    SelectClear();
    // The selection belongs to one root cell at a time. If it was last shown over another, it has
    // to be attached to this one before anything is copied into it.
    if (SelectRootDef != rootDef) {
        SelectRootDef = rootDef;
        SelSetDisplay(SelectUse, rootDef);
    }
    // This call and the one with false below bracket the change to the selection, so that undo can
    // restore both states. The copy into SelectUse has to stay between them.
    SelRememberForUndo(true, nullptr, nullptr);
    scx.scx_trans = GeoIdentityTransform;
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, SelectUse);
    DBRecomputeCellBbox(SelectDef);
    SelRememberForUndo(false, rootDef, &area);
    DBWHLRedraw(rootDef, &area, true);
    DBWAreaChanged(SelectDef, &area, -1, nullptr);

    Rect editArea;
    // The edit cell's redisplay and design rule check take its own coordinates, whereas the
    // highlights and the selection above used the root area.
    GeoTransRect(&RootToEditTransform, &area, &editArea);
    DBWAreaChanged(EditCellUse->cu_def, &editArea, -1, nullptr);
    DRCQueueCheck(EditCellUse->cu_def, 1, &editArea);
}

// The router calls depend on their order: MZInitRoute, then the destinations, the starts, MZRoute
// and MZPaintPath. Once the window checks have passed there is no early return: a failure clears
// ok, which skips the search but still leads through MZInitRoute to the release of the lists and
// the cleanup at the end.
void irRoute(WindowRec *cmdWindow, int startType, Point *argStartPt, char *argStartLabel,
             List *startLayers, int destType, Rect *argDestRect, char *argDestLabel,
             List *destLayers)
{
    WindowRec *w = nullptr;
    // A configured window that no longer exists is not fatal; after a message the window of the
    // command is used.
    if (irRouteWid >= 0) {
        w = WindSearchWid(irRouteWid);
        if (w == nullptr) {
            TxError("Couldn't find route window (%d),", irRouteWid);
            TxError("using command window as reference.\n");
        }
    }
    if (w == nullptr)
        w = cmdWindow;
    if (w == nullptr || w->w_client != DBWclientID || w->w_surface == nullptr) {
        TxError("Point to a layout window first.\n");
        return;
    }
    CellUse *routeUse = (CellUse *)w->w_surface;
    int mask = ((LayoutWinData *)w->w_clientData)->windowMask;
    // The edit cell must be shown under the same root as the route window, because
    // EditToRootTransform and RootToEditTransform are used to bring coordinates in and the
    // finished route back.
    if (EditCellUse == nullptr || EditRootDef != routeUse->cu_def) {
        TxError("Nothing being edited in route window.\n");
        return;
    }

    // The start and the destinations first: they and the route cell bound
    // the area the route may use.
    std::vector<std::pair<Rect, TileType>> dests;
    List *chosen = nullptr;
    Point start = irGetStartPoint(startType, argStartPt, argStartLabel, routeUse);
    // Only both coordinates at the marker value mean failure, hence the "or".
    bool ok = start.p_x != TI_MINFINITY || start.p_y != TI_MINFINITY;
    if (ok) {
        List *allDest = nullptr;
        // Without a list every route layer is tried; inactive ones are dropped in the loops below.
        // This temporary list is kept apart from destLayers, which the caller owns and frees.
        if (destLayers == nullptr)
            for (RouteLayer *rl = irRouteLayers; rl != nullptr; rl = rl->rl_next)
                allDest = ListPrepend((ClientData)rl, allDest);
        List *layers = destLayers != nullptr ? destLayers : allDest;
        if (destType == DT_SELECTION) {
            for (List *l = layers; l != nullptr; l = l->list_next) {
                RouteLayer *rl = (RouteLayer *)l->list_first;
                if (!rl->rl_routeType.rt_active)
                    continue;
                irSelDestArgs args = {rl->rl_routeType.rt_tileType, &dests};
                // One search is made for each active layer, so a selected area that connects to
                // several layers becomes a destination on each of them.
                SelEnumPaint(&DBConnectTbl[args.type], false, nullptr, irSelDestFunc,
                             (ClientData)&args);
            }
        } else {
            Rect dest = irGetDestRect(destType, argDestRect, argDestLabel, routeUse);
            ok = memcmp(&dest, &irNoRect, sizeof dest) != 0;
            for (List *l = layers; ok && l != nullptr; l = l->list_next) {
                RouteLayer *rl = (RouteLayer *)l->list_first;
                TileType t = rl->rl_routeType.rt_tileType;
                // A label names the material it is attached to: without a
                // list of layers the route ends on a layer that connects
                // to it, not on any layer over its area.
                if (destType == DT_LABEL && destLayers == nullptr && irDestLabelType != TT_SPACE
                    && !TTMaskHasType(&DBConnectTbl[irDestLabelType], t))
                    continue;
                if (rl->rl_routeType.rt_active)
                    dests.push_back({dest, t});
            }
        }
        ListDealloc(allDest);
    }

    // Nothing lies outside the route cell, so a route never needs to go
    // far beyond it; without a bound a destination that cannot be reached
    // would have the search go on over the whole plane.
    static Rect bound;
    // Starts afresh from the route cell's box for each route, then grows to take in the start and
    // all destinations, which may lie outside the cell.
    bound = routeUse->cu_def->cd_bbox;
    if (ok) {
        GeoIncludePoint(&start, &bound);
        for (auto &d : dests)
            GeoIncludeAll(&d.first, &bound);
    }
    // A box of 1000 by 200 gives a margin of 250, a quarter of its longer side; for 300 by 200 the
    // quarter is only 75, so 100 is used.
    int margin = std::max(IR_ROUTE_MARGIN, std::max(bound.r_xtop - bound.r_xbot,
                                                    bound.r_ytop - bound.r_ybot) / 4);
    bound.r_xbot -= margin;
    bound.r_ybot -= margin;
    bound.r_xtop += margin;
    bound.r_ytop += margin;
    // A bound set by the user takes precedence over the computed one. The old pointer is put back
    // right after MZInitRoute; otherwise the next route would find this bound there and take it
    // for the user's.
    Rect *userHint = irParms->mp_boundsHint;
    if (userHint == nullptr)
        irParms->mp_boundsHint = &bound;
    MZInitRoute(irParms, routeUse, mask);
    irParms->mp_boundsHint = userHint;
    for (auto &d : dests)
        MZAddDest(&d.first, d.second);

    // As at the destination, a start label names its material: without a
    // list the route starts on a layer that connects to it.  Over a cell
    // the window does not expand nothing is seen at the point, and a route
    // started on any layer there would end short of the label's wire.
    List *labelLayers = nullptr;
    // If no route layer connects to the label's type, labelLayers stays null and irChooseLayers
    // falls back to all active layers. Inactive layers may enter this list, as irChooseLayers
    // filters them out.
    if (ok && startType == ST_LABEL && startLayers == nullptr && irStartLabelType != TT_SPACE) {
        for (RouteLayer *rl = irRouteLayers; rl != nullptr; rl = rl->rl_next)
            if (TTMaskHasType(&DBConnectTbl[irStartLabelType], rl->rl_routeType.rt_tileType))
                labelLayers = ListPrepend((ClientData)rl, labelLayers);
        startLayers = labelLayers;
    }
    if (ok)
        chosen = irChooseLayers(routeUse, mask, &start, startLayers, "start");
    // startLayers may still point at this list, so it must not be used from here on.
    ListDealloc(labelLayers);
    // The label search or the questions to the user may have been interrupted, in which case no
    // search is begun.
    if (ok && !SigInterruptPending) {
        if (DebugIsSet(irDebugId, irDebEndPts)) {
            TxPrintf("----- startLayers:\n");
            MZPrintRouteLayerNames(chosen);
        }
        for (List *l = chosen; l != nullptr; l = l->list_next)
            MZAddStart(&start, ((RouteLayer *)l->list_first)->rl_routeType.rt_tileType);
        RoutePath *path = MZRoute();
        bool go = true;
        // An interrupt during the search need not lose the work: if a path was already found it is
        // used. The flag must then be cleared, or the checks below would discard that path and
        // report an interrupt. Without a path it stays set for the message at the end.
        if (SigInterruptPending) {
            if (path == nullptr) {
                go = false;
            } else {
                TxError("Search Interrupted!\n");
                TxPrintf("Using best path found prior to interrupt.\n");
                SigInterruptPending = 0;
            }
        }
        if (go) {
            if (path != nullptr) {
                CellUse *result = MZPaintPath(path);
                // An interrupt while the path was being painted drops the result before the edit
                // cell is touched.
                if (!SigInterruptPending) {
                    if (result == nullptr) {
                        TxError("Route Failed.\n");
                    } else {
                        irPaintResult(result, routeUse->cu_def);
                        if (!SigInterruptPending)
                            TxPrintf("Done Routing.\n");
                    }
                }
            } else {
                TxError("Route Failed.\n");
            }
        }
    }
    // Covers an interrupt at any earlier stage, including one in irFindLabel, which itself returns
    // without a message.
    if (SigInterruptPending)
        TxError("Route Interrupted!\n");
    ListDealloc(chosen);
    // With the "noclean" debug flag the router's working data is left in place after the route.
    if (!DebugIsSet(irDebugId, irDebNoClean))
        MZClean();
}
