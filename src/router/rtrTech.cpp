// router: the "router" section of the technology file.
//     layer1 <type> <width> { <obstacles> <separation> }
//     layer2 <type> <width> { <obstacles> <separation> }
//     contacts <type> <width> [ <layer1 surround> <layer2 surround> ]
//     gridspacing <spacing>
// Every problem is reported and the line accepted; a refused value keeps
// its previous setting.

#include <cstdlib>
#include <cstring>

#include "router/router.h"

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "netmenu/netmenu.h"
#include "tech/tech.h"
#include "utils/utils.h"

TileType RtrLayer1Type = 0;
TileType RtrLayer2Type = 0;
TileType RtrContactType = 0;
int RtrLayer1Width = 2;
int RtrLayer2Width = 2;
int RtrContactWidth = 2;
int RtrLayer1Surround = 0;
int RtrLayer2Surround = 0;
int RtrGridSpacing = 0;
TileTypeBitMask RtrLayer1Obstacles;
TileTypeBitMask RtrLayer2Obstacles;
int RtrLayer1Seps[TT_MAXTYPES];
int RtrLayer2Seps[TT_MAXTYPES];
int RtrContactOffset = 0;
int RtrSepUp[TT_MAXTYPES];
int RtrSepDown[TT_MAXTYPES];
int RtrMaxSepUp = 0;
int RtrMaxSepDown = 0;

static void rtrGcrError(GCRChannel *ch, int col, int row, const char *msg, GCRNet *net)
{
    RtrChannelError(ch, col, row, msg, (NLNet *) net);
}

static int rtrGcrSpacing()
{
    return RtrGridSpacing;
}

static int rtrGcrChannelAt(const Point *p, GCRChannel **ch)
{
    if (RtrChannelPlane == nullptr) return 1;
    Tile *tp = TiSrPoint(nullptr, RtrChannelPlane, p);
    if (TiGetBody(tp) != (ClientData) 0) return 2;
    HashEntry *he = HashLookOnly(&rtrChannelTable, tp);
    if (he == nullptr || he->h_value == nullptr) return 3;
    *ch = (GCRChannel *) he->h_value;
    return 0;
}

void RtrTechInit()
{
    // The channel router reports through the router: registered with the
    // router's section, the first thing of the router a technology reads.
    static const GCRRouterProcs procs = {rtrGcrError, rtrGcrSpacing, rtrGcrChannelAt};
    GCRSetRouterProcs(&procs);

    RtrLayer1Type = RtrLayer2Type = RtrContactType = 0;
    RtrLayer1Width = RtrLayer2Width = RtrContactWidth = 2;
    RtrLayer1Surround = RtrLayer2Surround = 0;
    RtrGridSpacing = 4;
    TTMaskZero(&RtrLayer1Obstacles);
    TTMaskZero(&RtrLayer2Obstacles);
    for (int t = 0; t < TT_MAXTYPES; t++)
        RtrLayer1Seps[t] = RtrLayer2Seps[t] = RtrSepUp[t] = RtrSepDown[t] = 0;
    RtrContactOffset = 0;
    RtrMaxSepUp = RtrMaxSepDown = 4;
}

static void rtrWrongCount(const char *statement)
{
    TechError("Wrong number of arguments in router %s statement.\n", statement);
}

// Widths, separations and surrounds are summed with each other and with
// coordinates: one larger than the layout could hold is refused, so that
// no sum overflows.
static const int RTR_MAX_DISTANCE = 134217727;

static bool rtrTooLarge(int v)
{
    if (v <= RTR_MAX_DISTANCE) return false;
    TechError("Router distance %d is too large (at most %d).\n", v, RTR_MAX_DISTANCE);
    return true;
}

// What a layer1 or layer2 line sets.
struct rtrLayer {
    TileType *type;
    int *width;
    TileTypeBitMask *obstacles;
    int *seps;
    const char *widthMessage;
    const char *sepMessage;
};

static void rtrLayerLine(const rtrLayer &l, int argc, char *argv[])
{
    if (argc < 3) {
        rtrWrongCount(argv[0]);
        return;
    }
    TileType type = DBTypeFindNoisy(argv[1]);
    if (type >= 0) *l.type = type;
    int width = atoi(argv[2]);
    if (width <= 0)
        TechError(l.widthMessage, width);
    else if (!rtrTooLarge(width))
        *l.width = width;
    TTMaskZero(l.obstacles);
    int i = 3;
    for (; i + 1 < argc; i += 2) {
        TileTypeBitMask types;
        DBParseTypeList(argv[i], &types);
        int sep = atoi(argv[i + 1]);
        if (sep < 0) {
            TechError(l.sepMessage, sep);
        } else if (!rtrTooLarge(sep)) {
            for (TileType t = 0; t < TT_MAXTYPES; t++)
                if (TTMaskHasType(&types, t) && l.seps[t] < sep) l.seps[t] = sep;
        }
        TTMaskSetMask(l.obstacles, &types);
    }
    if (i < argc) rtrWrongCount(argv[0]);
}

// A contact surround: an integer, and a negative one becomes 0.
static void rtrSurround(const char *word, int *value, const char *layer)
{
    if (!StrIsInt(word)) {
        TechError("%s contact surround \"%s\" isn't integral.\n", layer, word);
        return;
    }
    int v = atoi(word);
    if (v < 0) {
        TechError("%s contact surround \"%s\" mustn't be negative.\n", layer, word);
        v = 0;
    }
    if (!rtrTooLarge(v)) *value = v;
}

bool RtrTechLine(const char *, int argc, char *argv[])
{
    if (argc < 1) return true;
    if (strcmp(argv[0], "layer1") == 0) {
        rtrLayerLine({&RtrLayer1Type, &RtrLayer1Width, &RtrLayer1Obstacles, RtrLayer1Seps,
                      "Layer1 width must be positive; %d is illegal.\n",
                      "Layer1 obstacle separation must be positive; %d is illegal.\n"},
                     argc, argv);
    } else if (strcmp(argv[0], "layer2") == 0) {
        rtrLayerLine({&RtrLayer2Type, &RtrLayer2Width, &RtrLayer2Obstacles, RtrLayer2Seps,
                      "Layer2 width must be positive; %d is illegal.\n",
                      "Layer2 obstacle separation must be positive: %d is illegal.\n"},
                     argc, argv);
    } else if (strcmp(argv[0], "contacts") == 0) {
        if (argc != 3 && argc != 5) {
            rtrWrongCount(argv[0]);
            return true;
        }
        TileType type = DBTypeFindNoisy(argv[1]);
        if (type >= 0) RtrContactType = type;
        int width = atoi(argv[2]);
        if (width <= 0)
            TechError("Contact width must be positive; %d is illegal.\n", width);
        else if (!rtrTooLarge(width))
            RtrContactWidth = width;
        RtrContactOffset = 0;
        if (argc == 5) {
            rtrSurround(argv[3], &RtrLayer1Surround, "Metal");
            rtrSurround(argv[4], &RtrLayer2Surround, "Poly");
        }
    } else if (strcmp(argv[0], "gridspacing") == 0) {
        if (argc != 2) {
            rtrWrongCount(argv[0]);
            return true;
        }
        int spacing = atoi(argv[1]);
        if (spacing <= 0)
            TechError("Gridspacing must be positive; %d is illegal.\n", spacing);
        else if (!rtrTooLarge(spacing))
            RtrGridSpacing = spacing;
    } else {
        TechError("Unknown router statement \"%s\".\n", argv[0]);
    }
    return true;
}

void RtrTechFinal()
{
    int wire = RtrLayer1Width > RtrLayer2Width ? RtrLayer1Width : RtrLayer2Width;
    // C++ division truncates toward zero, as the offset of a contact wider
    // than the wires needs (-1 for a contact of 4 between wires of 2).
    RtrContactOffset = (wire - 1 - RtrContactWidth) / 2;
    RtrMaxSepUp = RtrMaxSepDown = 0;
    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        int e1 = TTMaskHasType(&RtrLayer1Obstacles, t) ? RtrLayer1Seps[t] + RtrLayer1Surround : 0;
        int e2 = TTMaskHasType(&RtrLayer2Obstacles, t) ? RtrLayer2Seps[t] + RtrLayer2Surround : 0;
        int e = e1 > e2 ? e1 : e2;
        RtrSepUp[t] = RtrContactWidth + RtrContactOffset + e;
        RtrSepDown[t] = e - RtrContactOffset;
        if (RtrSepUp[t] > RtrMaxSepUp) RtrMaxSepUp = RtrSepUp[t];
        if (RtrSepDown[t] > RtrMaxSepDown) RtrMaxSepDown = RtrSepDown[t];
    }
    DBWRouterWidths widths = {RtrLayer1Width, RtrLayer2Width, RtrContactWidth};
    DBWSetRouterWidths(&widths);
    // The netlist window's measurements count the router's layers.
    NMRouterTypes types = {RtrLayer1Type, RtrLayer2Type, RtrContactType};
    NMSetRouterTypes(&types);
}
