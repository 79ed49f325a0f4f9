// Rules on the layers of a CIF output style: the "drc" section names the
// style ("cifstyle") and states width, spacing, area and maximum-width
// rules on its layers.  Whenever an area of a cell has been checked, the
// style's layers are generated over it and the rules applied to them by
// the edge walk of the paint checks, on the two-type CIF planes.

#include <climits>
#include <cstring>

#include "drc/drc.h"
#include "drc/drcInt.h"
#include "signals/signals.h"
#include "tech/tech.h"

static DRCCifProcs drcCif;
static bool drcCifRegistered = false;

void DRCRegisterCif(const DRCCifProcs *procs)
{
    drcCifRegistered = procs != nullptr;
    if (procs != nullptr) drcCif = *procs;
}

// The style of the "cifstyle" line; it survives later readings.
static CIFStyle *drcCifStyle = nullptr;

// Per CIF layer, the rules met at edges whose tile is material (0) or
// space (1).
#define DRC_CIF_LAYERS 200
static DRCRule *drcCifRules[DRC_CIF_LAYERS][2];
static bool drcCifHasRules = false;
static DRCRule *drcCifCurRule = nullptr;

// The two types of CIF planes.
static const TileTypeBitMask drcCifSolid = {{2, 0, 0, 0, 0, 0}};
static const TileTypeBitMask drcCifSpace = {{1, 0, 0, 0, 0, 0}};

void drcCifTechInit(void)
{
    for (auto &lists : drcCifRules)
        for (DRCRule *&head : lists) {
            while (head != nullptr) {
                DRCRule *next = head->next;
                freeZamix(head);
                head = next;
            }
        }
    drcCifHasRules = false;
}

void drcCifTechFinal(void)
{
    drcCifHasRules = false;
    for (auto &lists : drcCifRules)
        for (DRCRule *head : lists)
            if (head != nullptr) drcCifHasRules = true;
}

int drcRuleCifstyle(int, char *argv[])
{
    CIFStyle *style = drcCifRegistered ? (*drcCif.findStyle)(argv[1]) : nullptr;
    if (style == nullptr)
        TechError("Unknown DRC cifstyle %s\n", argv[1]);
    else
        drcCifStyle = style;
    return 0;
}

// A layer of the style by exact name; -1 after the message when there is
// none (a null message: say nothing).
static int drcCifLayer(const char *name, const char *message)
{
    int layer = (*drcCif.layerIndex)(drcCifStyle, name);
    if (layer < 0 && message != nullptr) TechError(message, name);
    return layer;
}

static bool drcCifHaveStyle()
{
    if (drcCifStyle != nullptr) return true;
    TechError("Missing cif style for drc\n");
    return false;
}

// A distance in CIF units as layout units, rounded up: the halo it needs.
static int drcCifHalo(int distance)
{
    int k = (*drcCif.scaleFactor)(drcCifStyle);
    if (k <= 0) k = 1;
    return (int)(((long long)distance + k - 1) / k);
}

static void drcCifAdd(int layer, int list, int distance, const TileTypeBitMask *ok,
                      const TileTypeBitMask *corner, int cornerDistance, int flags, int plane,
                      char *why)
{
    DRCRule *r = drcNewRule(distance, ok, corner, cornerDistance, why, flags, plane);
    r->next = drcCifRules[layer][list];
    drcCifRules[layer][list] = r;
}

int drcCifRuleWidth(int, char *argv[])
{
    if (!drcCifHaveStyle()) return 0;
    int layer = drcCifLayer(argv[1], "Unknown cif layer: %s\n");
    if (layer < 0) return 0;
    int width;
    if (!drcReadDistance(argv[2], &width)) return -1;
    drcCifAdd(layer, 0, width, &drcCifSolid, &drcCifSolid, width, 0, layer, drcSaveWhy(argv[3]));
    return drcCifHalo(width);
}

int drcCifRuleArea(int, char *argv[])
{
    if (!drcCifHaveStyle()) return 0;
    int layer = drcCifLayer(argv[1], "Unknown cif layer: %s\n");
    if (layer < 0) return 0;
    int area, horizon;
    if (!drcReadInt(argv[2], &area) || !drcReadDistance(argv[3], &horizon)) return -1;
    drcCifAdd(layer, 0, horizon, &drcCifSolid, &drcCifSolid, area, RULE_AREA, layer,
              drcSaveWhy(argv[4]));
    return drcCifHalo(horizon);
}

int drcCifRuleMaxwidth(int, char *argv[])
{
    if (!drcCifHaveStyle()) return 0;
    int layer = drcCifLayer(argv[1], "Unknown cif layer: %s\n");
    if (layer < 0) return 0;
    int maxwidth;
    if (!drcReadDistance(argv[2], &maxwidth)) return -1;
    int bend;
    if (strcmp(argv[3], "bend_illegal") == 0) {
        bend = 0;
    } else if (strcmp(argv[3], "bend_ok") == 0) {
        bend = RULE_BEND_OK;
    } else {
        TechError("unknown bend option %s\n", argv[3]);
        return 0;
    }
    drcCifAdd(layer, 0, maxwidth, &drcCifSolid, &drcCifSolid, maxwidth, RULE_MAXWIDTH | bend,
              layer, drcSaveWhy(argv[4]));
    return drcCifHalo(maxwidth);
}

int drcCifRuleSpacing(int, char *argv[])
{
    if (!drcCifHaveStyle()) return 0;
    int l1 = drcCifLayer(argv[1], "Unknown cif layer: %s");
    if (l1 < 0) return 0;
    int l2 = drcCifLayer(argv[2], "Unknown cif layer: %s");
    if (l2 < 0) return 0;
    int s;
    if (!drcReadDistance(argv[3], &s)) return -1;
    const TileTypeBitMask *corner;
    bool illegal;
    if (strcmp(argv[4], "touching_ok") == 0) {
        if (l1 != l2) {
            TechError("Spacing check with touching ok must all be in one plane.\n");
            return 0;
        }
        corner = &drcCifSpace;
        illegal = false;
    } else if (strcmp(argv[4], "touching_illegal") == 0) {
        corner = &DBAllTypeBits;
        illegal = true;
    } else {
        TechError("Badly formed drc spacing line\n");
        return 0;
    }
    char *why = drcSaveWhy(argv[5]);
    int flags = illegal ? RULE_BOTH_CORNERS | RULE_CROSS_PLANE : 0;
    drcCifAdd(l1, 1, s, &drcCifSpace, corner, s, flags, l2, why);
    if (illegal) {
        drcCifAdd(l2, 1, s, &drcCifSpace, corner, s, flags, l1, why);
        if (l1 == l2) {
            int reverse = RULE_REVERSE | RULE_BOTH_CORNERS | RULE_CROSS_PLANE;
            drcCifAdd(l1, 0, s, &drcCifSpace, corner, s, reverse, l1, why);
            drcCifAdd(l1, 0, s, &drcCifSpace, corner, s, reverse, l2, why);
        }
    }
    if (l1 != l2) {
        // The border of each layer's material must not have the other
        // layer under it.
        int k = (*drcCif.scaleFactor)(drcCifStyle);
        drcCifAdd(l2, 0, k, &drcCifSpace, &DBZeroTypeBits, k, 0, l1, why);
        drcCifAdd(l1, 0, k, &drcCifSpace, &DBZeroTypeBits, k, 0, l2, why);
    }
    return drcCifHalo(s);
}

// ---- checking ----

int drcCifConstraintFunc(Tile *tile, ClientData cdata)
{
    drcCheckArg *arg = (drcCheckArg *)cdata;
    if (drcTypeIn(&arg->rule->okTypes, TiGetType(tile))) return 0;
    Rect r;
    TiToRect(tile, &r);
    GeoClip(&r, arg->constraint);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    // In layout units; a piece narrower than a unit is reported one wide.
    int k = arg->cifScale;
    r.r_xbot /= k;
    r.r_ybot /= k;
    r.r_xtop /= k;
    r.r_ytop /= k;
    if (r.r_xbot == r.r_xtop) {
        if (r.r_xbot < 0)
            r.r_xbot--;
        else
            r.r_xtop++;
    }
    if (r.r_ybot == r.r_ytop) {
        if (r.r_ybot < 0)
            r.r_ybot--;
        else
            r.r_ytop++;
    }
    GeoClip(&r, arg->clip);
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop) drcReport(arg, &r, arg->rule);
    return 0;
}

static int drcCifEdgeTileFunc(Tile *tile, ClientData cdata)
{
    drcCheckArg *arg = (drcCheckArg *)cdata;
    if (SigInterruptPending) return 1;
    drcStatTiles.recent++;
    DRCRule *rule = drcCifCurRule;
    if (rule->flags & RULE_AREA)
        drcAreaRuleCheck(tile, arg, rule);
    else if (rule->flags & RULE_MAXWIDTH)
        drcMaxwidthRuleCheck(tile, arg, rule);
    else
        drcTileEdges(tile, arg, rule);
    return 0;
}

static inline int drcCifScaled(int v, int k)
{
    long long s = (long long)v * k;
    return (int)(s > INT_MAX / 2 ? INT_MAX / 2 : s < INT_MIN / 2 ? INT_MIN / 2 : s);
}

void drcCifRunRules(drcCheckArg *arg)
{
    if (!drcCifHasRules || !drcCifRegistered || drcCifStyle == nullptr) return;
    Plane **planes = (*drcCif.genLayers)(drcCifStyle, arg->def, arg->area);
    int k = (*drcCif.scaleFactor)(drcCifStyle);
    int n = (*drcCif.numLayers)(drcCifStyle);
    Rect *oldArea = arg->area;
    Plane *oldPlane = arg->plane;
    Rect scaled = {{drcCifScaled(oldArea->r_xbot, k), drcCifScaled(oldArea->r_ybot, k)},
                   {drcCifScaled(oldArea->r_xtop, k), drcCifScaled(oldArea->r_ytop, k)}};
    arg->area = &scaled;
    arg->cifPlanes = planes;
    arg->cifScale = k;
    for (int layer = 0; layer < n && layer < DRC_CIF_LAYERS; layer++) {
        if (planes[layer] == nullptr) continue;
        arg->plane = planes[layer];
        for (int list = 0; list < 2; list++) {
            for (DRCRule *rule = drcCifRules[layer][list]; rule != nullptr; rule = rule->next) {
                // The walk applies the rules it is given, and this one
                // alone.
                DRCRule *next = rule->next;
                rule->next = nullptr;
                drcCifCurRule = rule;
                DBSrPaintArea(nullptr, planes[layer], &scaled, list == 0 ? &drcCifSolid : &drcCifSpace,
                              drcCifEdgeTileFunc, (ClientData)arg);
                rule->next = next;
            }
        }
    }
    arg->area = oldArea;
    arg->plane = oldPlane;
    arg->cifPlanes = nullptr;
    arg->cifScale = 0;
}
