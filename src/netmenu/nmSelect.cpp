// The selected net: its terminals' labels marked by highlighted points in
// the layout windows of the edit cell's root.
#include <algorithm>
#include <vector>

#include "netmenu/nmInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

// Holds the selected net as a terminal name, together with the points that highlight its labels.
// NMSelectNet clears the old points, looks the name up in the current netlist and walks the net's
// terminals; each label found for them in the edit cell becomes a point in root coordinates.
// Changes to the points ask for a redraw of the squares around them, and NMRedrawPoints draws
// those squares in a window. The name belongs to the netlist's table, so the selection must be
// dropped before that netlist is freed.
char *nmCurrentNet = nullptr;

static std::vector<Point> nmPoints;

// Half the side of the square a point is highlighted in, in layout units.
#define NM_POINT_HALF 15

char *NMCurrentNet()
{
    return nmCurrentNet;
}

// ---- labels of terminals ----

struct nmMarkArgs {
    bool show;
    int count;
};

static int nmMarkFunc(Rect *rect, const char *, Label *, ClientData cdata)
{
    nmMarkArgs *a = (nmMarkArgs *) cdata;
    Rect root;
    // Labels are found in the edit cell's coordinates, while points are kept in those of the root.
    // The centre is a whole number: edges at 3 and 6 give 4.
    GeoTransRect(&EditToRootTransform, rect, &root);
    Point p = {(root.r_xbot + root.r_xtop) / 2, (root.r_ybot + root.r_ytop) / 2};
    if (a->show)
        NMShowPoint(&p);
    else
        NMUnshowPoint(&p);
    // Counts labels, not points: two labels with the same centre count twice but share a point.
    a->count++;
    return 0;
}

// Shows or hides a point for each label called term and returns how many there were; 0 also when
// no cell is being edited.
int nmMarkTermLabels(const char *term, bool show)
{
    if (EditCellUse == nullptr)
        return 0;
    nmMarkArgs a = {show, 0};
    DBSrLabelByName(EditCellUse, term, nmMarkFunc, (ClientData) &a);
    return a.count;
}

static int nmCollectLabelFunc(Rect *rect, const char *, Label *lab, ClientData cdata)
{
    ((std::vector<nmLabelRect> *) cdata)->push_back(nmLabelRect{*rect, lab->lab_type});
    return 0;
}

// The rectangles are copies and stay in the edit cell's coordinates, unlike the points.
std::vector<nmLabelRect> nmTermLabels(const char *term)
{
    std::vector<nmLabelRect> labels;
    if (EditCellUse != nullptr)
        DBSrLabelByName(EditCellUse, term, nmCollectLabelFunc, (ClientData) &labels);
    return labels;
}

// A label on space has no layer of its own to look up, so it gets the whole of nmLayerTypes.
const TileTypeBitMask *nmLabelConnects(TileType type)
{
    return type == TT_SPACE ? &nmLayerTypes : &DBConnectTbl[type];
}

// A search context for the cell as a top level: the identity transform leaves results in its own
// coordinates, and the low array indices pick a single element.
HierContext nmRootContext(CellUse *root, const Rect &area)
{
    HierContext scx;
    scx.scx_use = root;
    scx.scx_x = root->cu_array.ar_xlo;
    scx.scx_y = root->cu_array.ar_ylo;
    scx.scx_area = area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

HierContext nmEditContext(const Rect &area)
{
    return nmRootContext(EditCellUse, area);
}

static int nmCountFunc(Rect *, const char *, Label *, ClientData cdata)
{
    (*(int *) cdata)++;
    return 0;
}

int nmCountLabels(const char *term)
{
    int count = 0;
    if (EditCellUse != nullptr)
        DBSrLabelByName(EditCellUse, term, nmCountFunc, (ClientData) &count);
    return count;
}

// Reports terminals that have no label, and returns 0 so that NMEnumTerms goes on to the rest of
// the net.
static int nmShowTermFunc(char *name, ClientData)
{
    if (nmMarkTermLabels(name, true) == 0)
        TxPrintf("%s: not in circuit!\n", name);
    return 0;
}

// ---- selecting ----

void NMSelectNet(const char *term)
{
    // Recorded first, while nmCurrentNet still holds the old selection.
    NMUndo(term, nmCurrentNet, NMUE_SELECT);
    nmCurrentNet = nullptr;
    NMClearPoints();
    if (term == nullptr)
        return;
    // Takes the table's copy, as the caller's string may not last. Without a current netlist this
    // is null too.
    nmCurrentNet = NMTermInList(term);
    if (nmCurrentNet == nullptr) {
        TxPrintf("No net is selected: \"%s\" isn't in a net.\n", term);
        return;
    }
    TxPrintf("Selected net is now \"%s\".\n", nmCurrentNet);
    NMEnumTerms(nmCurrentNet, nmShowTermFunc, nullptr);
}

// ---- highlighted points ----

static Rect nmPointSquare(const Point &p)
{
    return Rect{{p.p_x - NM_POINT_HALF, p.p_y - NM_POINT_HALF},
                {p.p_x + NM_POINT_HALF, p.p_y + NM_POINT_HALF}};
}

void NMShowPoint(const Point *p)
{
    for (const Point &q : nmPoints)
        if (q.p_x == p->p_x && q.p_y == p->p_y)
            return;
    // Room grows from 10 to 20 to 40 and so on.
    if (nmPoints.size() == nmPoints.capacity())
        nmPoints.reserve(std::max<size_t>(10, 2 * nmPoints.capacity()));
    nmPoints.push_back(*p);
    if (EditRootDef != nullptr) {
        Rect r = nmPointSquare(*p);
        DBWHLRedraw(EditRootDef, &r, false);
    }
}

// The argument must not point into nmPoints, since it is read again after the erase. The square is
// redrawn even if the point wasn't in the list.
void NMUnshowPoint(const Point *p)
{
    auto it = std::find_if(nmPoints.begin(), nmPoints.end(), [p](const Point &q) {
        return q.p_x == p->p_x && q.p_y == p->p_y;
    });
    if (it != nmPoints.end())
        nmPoints.erase(it);
    if (EditRootDef != nullptr) {
        Rect r = nmPointSquare(*p);
        DBWHLRedraw(EditRootDef, &r, true);
    }
}

void NMClearPoints()
{
    if (EditRootDef != nullptr) {
        for (const Point &p : nmPoints) {
            Rect r = nmPointSquare(p);
            DBWHLRedraw(EditRootDef, &r, true);
        }
    }
    // Emptied last, since the squares to redraw are worked out from the points.
    nmPoints.clear();
}

// Stops at the first painted tile, which makes DBSrPaintArea return nonzero; that is all the
// caller asks.
static int nmTouchFunc(Tile *, ClientData)
{
    return 1;
}

void NMRedrawPoints(WindowRec *w, Plane *redrawAreas)
{
    // Points belong to the edit cell's root, so windows showing another cell get none.
    if (nmPoints.empty() || w->w_surface == nullptr
        || ((CellUse *) w->w_surface)->cu_def != EditRootDef)
        return;
    for (const Point &p : nmPoints) {
        Rect square = nmPointSquare(p);
        if (!DBSrPaintArea(nullptr, redrawAreas, &square, &DBAllButSpaceBits, nmTouchFunc,
                           nullptr))
            continue;
        Rect s;
        WindSurfaceToScreen(w, &square, &s);
        // At 0.2 pixels per unit the 30-unit square is 6 pixels wide, so it is drawn 14 wide
        // instead.
        if (s.r_xtop - s.r_xbot <= 14 && s.r_ytop - s.r_ybot <= 14) {
            // Too small to see: a fixed square around the point instead.
            Point c, sp = p;
            WindSurfaceToScreenPoint(w, &sp, &c);
            s = Rect{{c.p_x - 7, c.p_y - 7}, {c.p_x + 7, c.p_y + 7}};
        }
        // Too narrow for a frame with a visible inside, so it is filled; otherwise four thin bars
        // form the outline.
        if (s.r_xtop - s.r_xbot <= 5 || s.r_ytop - s.r_ybot <= 5) {
            GrDrawStyledBox(&s, GR_STYLE_SOLID);
            continue;
        }
        Rect bars[4] = {
            {{s.r_xbot, s.r_ybot}, {s.r_xtop, s.r_ybot + 1}},
            {{s.r_xbot, s.r_ytop - 1}, {s.r_xtop, s.r_ytop}},
            {{s.r_xbot, s.r_ybot}, {s.r_xbot + 1, s.r_ytop}},
            {{s.r_xtop - 1, s.r_ybot}, {s.r_xtop, s.r_ytop}},
        };
        for (Rect &b : bars)
            GrDrawStyledBox(&b, GR_STYLE_SOLID);
    }
}

// Drops points and selection without a redraw, message or undo record, and gives the points'
// memory back. The name isn't freed, as it isn't owned here.
void nmPointsReset()
{
    nmPoints.clear();
    nmPoints.shrink_to_fit();
    nmCurrentNet = nullptr;
}
