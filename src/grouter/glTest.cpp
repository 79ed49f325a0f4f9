// The global router's debugging command: its flags, a kept net name, and the
// sides of the subcells under the box (stretches of subcell edges facing
// free space deep enough for a channel); the display of single crossings.

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "grouter/grouterInt.h"

#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

// Provides the router's debugging command and the drawing that goes with it. GlTest looks up a
// subcommand and sets debug flags, keeps a net name in glOnlyNet, or runs RtrEnumSides on the edit
// box. RtrEnumSides turns the subcells so that each direction faces east, which leaves
// glSideSearchFunc one case to handle, and passes each side to a callback in turned coordinates
// together with the transform back. The search notes its progress in the tiles' client words,
// which therefore have to be set before it and, in the layout's own plane, put back after it.
char *glOnlyNet = nullptr;

// ---- the command ----

struct GlSubcommand {
    const char *name;
    const char *words;
};

// The null name ends the table for glListSubcommands. A new entry needs its own branch in GlTest,
// because the last else there treats every name not matched before it as "sides".
static const GlSubcommand glSubcommands[] = {
    {"clrdebug", "flag names"},
    {"onlynet", "[net | -]"},
    {"setdebug", "flag names"},
    {"showdebug", ""},
    {"sides", "[minimum channel width]"},
    {nullptr, nullptr},
};

static void glListSubcommands()
{
    TxError("Valid subcommands:");
    for (const GlSubcommand *s = glSubcommands; s->name != nullptr; s++) TxError(" %s", s->name);
    TxError("\n");
}

void GlTest(WindowRec *, TxCommand *cmd)
{
    glInitDebug();
    if (cmd->tx_argc < 2) {
        TxError("Must give subcommand\n");
        glListSubcommands();
        return;
    }
    int n = LookupStruct(cmd->tx_argv[1], glSubcommands, sizeof(GlSubcommand));
    if (n < 0) {
        TxError("Unrecognized subcommand: %s\n", cmd->tx_argv[1]);
        glListSubcommands();
        return;
    }
    const char *name = glSubcommands[n].name;
    if (strcmp(name, "clrdebug") == 0) {
        // The first two words are the command and the subcommand: with "setdebug a b" tx_argc is
        // 4, and two names are passed on.
        DebugSet(glDebugID, cmd->tx_argc - 2, &cmd->tx_argv[2], 0);
    } else if (strcmp(name, "setdebug") == 0) {
        DebugSet(glDebugID, cmd->tx_argc - 2, &cmd->tx_argv[2], 1);
    } else if (strcmp(name, "showdebug") == 0) {
        DebugShow(glDebugID);
    } else if (strcmp(name, "onlynet") == 0) {
        if (cmd->tx_argc > 3) {
            TxError("Usage: *groute onlynet [net | -]\n");
            return;
        }
        // Without an argument the setting is only shown; "-" clears it, and another word replaces
        // it.
        if (cmd->tx_argc == 3) {
            if (strcmp(cmd->tx_argv[2], "-") == 0) {
                if (glOnlyNet != nullptr) freeZamix(glOnlyNet);
                glOnlyNet = nullptr;
            } else {
                StrDup(&glOnlyNet, cmd->tx_argv[2]);
            }
        }
        if (glOnlyNet != nullptr)
            TxPrintf("Routing only net: %s\n", glOnlyNet);
        else
            TxPrintf("Routing all nets.\n");
    } else {
        Rect box;
        if (!DBWGetEditBox(&box)) return;
        // A negative width means no minimum: RtrEnumSides then asks for no depth of free space at
        // all.
        int width = -1;
        if (cmd->tx_argc > 2) {
            if (!StrIsInt(cmd->tx_argv[2])) {
                TxError("Minimum channel width must be numeric\n");
                return;
            }
            width = StrToIntClamped(cmd->tx_argv[2]);
        }
        RtrEnumSides(EditCellUse, &box, width, glShowSearchArea, nullptr);
    }
}

// ---- sides ----

namespace {

// The state of one pass. Area and origin belong to the turned plane, as do the coordinates
// reported; back takes them to the layout.
struct GlSideSearch {
    Rect area;                  // turned
    int minWidth;
    int dir;
    Transform back;             // turned to layout
    int origin;                 // of the grid along the turned x axis
    int s1, s2, s;              // separations for the reach and the used area
    RtrSideFunc proc;
    ClientData cdata;
    // Tells RtrEnumSides that proc asked to stop, since the result of the area search is not
    // looked at there.
    bool stopped;
};

bool glEmpty(const Tile *tp)
{
    return TiGetBody(tp) == nullptr;
}

int glClientInt(const Tile *tp)
{
    return (int) (intptr_t) TiGetClient(tp);
}

} // namespace

static bool glEmitSide(GlSideSearch *s, int x, int lo, int hi)
{
    // An empty stretch is not a side and no reason to stop, so the callers need not check for one.
    if (hi <= lo) return false;
    RtrSide side;
    side.side_dir = s->dir;
    side.side_trans = s->back;
    side.side_line[0] = {x, lo};
    side.side_line[1] = {x, hi};
    // The search strip is one unit wide and lies just inside the subcell's edge; the used area
    // lies outside it, from the edge over the separation to the grid.
    side.side_search = {{x - 1, lo}, {x, hi}};
    side.side_used = {{x, lo}, {RtrGridUp(x + s->s, s->origin), hi}};
    side.side_spare = 0;
    if ((*s->proc)(&side, s->cdata) != 0) {
        s->stopped = true;
        return true;
    }
    return false;
}

// The sides along t's east edge, from the top down; the client word of a
// subcell tile says how far down its edge is still to be examined.
static int glSideSearchFunc(Tile *t, ClientData cdata)
{
    GlSideSearch *s = (GlSideSearch *) cdata;
    const Rect &A = s->area;
    for (;;) {
        int lo = std::max(BOTTOM(t), A.r_ybot);
        // Ends when the client word has come down to the tile's lower end within the area. Space
        // tiles, and edges on or beyond the area's right border, have no side to report.
        if (glEmpty(t) || glClientInt(t) <= lo || RIGHT(t) >= A.r_xtop) return 0;
        int x = RIGHT(t);
        int reach = x;
        if (s->minWidth >= 0)
            reach = RtrGridUp(RtrGridUp(x + s->s1, s->origin) + s->minWidth, s->origin) + s->s2;
        int top = std::min(glClientInt(t), A.r_ytop);

        Tile *n = TR(t);
        bool found = false;
        for (; TOP(n) > BOTTOM(t) && TOP(n) > lo; n = LB(n)) {
            // Taken from the top down: the first space that begins below the part already examined
            // and is deep enough.
            if (BOTTOM(n) < top && glEmpty(n) && RIGHT(n) >= reach) {
                found = true;
                break;
            }
        }
        if (!found) {
            TiSetClient(t, (intptr_t) lo);
            return 0;
        }
        int hi = std::min({TOP(t), TOP(n), top});
        Tile *m = n;
        // Joins space tiles further down as long as each is deep enough, so that a side is not
        // split where the space beside it is cut into tiles. The last one may reach below t.
        while (BOTTOM(m) > BOTTOM(t) && BOTTOM(m) > A.r_ybot) {
            Tile *next = LB(m);
            if (!glEmpty(next) || RIGHT(next) < reach) break;
            m = next;
        }
        int ylo = std::max(BOTTOM(m), A.r_ybot);

        int sideLo = ylo, sideHi = ylo;
        // Goes up along what borders the space on the west, so stacked subcells share a side: with
        // ylo 0, subcells at 0..10 and 10..25 give the one side 0..25.
        for (Tile *l = BL(m); BOTTOM(l) < hi; l = RT(l)) {
            if (TOP(l) <= ylo) continue;
            if (glEmpty(l)) {
                if (glEmitSide(s, x, sideLo, sideHi)) return 1;
                sideLo = sideHi = TOP(l);
            } else {
                sideHi = std::min(TOP(l), hi);
                // Noted for each subcell along this edge, not just t, so that the same stretch is
                // not reported again when the area search comes to the others.
                TiSetClient(l, (intptr_t) ylo);
            }
        }
        if (glEmitSide(s, x, sideLo, sideHi)) return 1;
    }
}

static int glSetClientFunc(Tile *tile, ClientData cdata)
{
    TiSetClient(tile, cdata);
    return 0;
}

// Returns 1 when proc ended the search and 0 when it ran through or was interrupted;
// SigInterruptPending tells the last two apart.
int RtrEnumSides(CellUse *rootUse, const Rect *area, int minWidth, RtrSideFunc proc,
                 ClientData cdata)
{
    // The scratch cell is made at the first turned pass and kept for later calls; its contents are
    // cleared before each copy.
    static CellUse *sideUse = nullptr;
    static CellDef *sideDef = nullptr;
    // Each pass turns its direction to face east: east as it is, west
    // mirrored, north and south by quarter turns.
    struct Pass {
        int dir;
        const Transform *turn;
    } passes[] = {
        {GCR_RIGHT, &GeoIdentityTransform},
        {GCR_LEFT, &GeoSidewaysTransform},
        {GCR_TOP, &Geo90Transform},
        {GCR_BOTTOM, &Geo270Transform},
    };
    for (const Pass &p : passes) {
        GlSideSearch s;
        GeoTransRect(p.turn, area, &s.area);
        GeoInvertTrans(p.turn, &s.back);
        s.minWidth = minWidth;
        s.dir = p.dir;
        bool horizontal = p.dir == GCR_RIGHT || p.dir == GCR_LEFT;
        s.origin = horizontal ? RtrGridOrigin.p_x : RtrGridOrigin.p_y;
        bool down = p.dir == GCR_RIGHT || p.dir == GCR_TOP;
        // Facing east or north the subcell lies at the low end of the space, facing west or south
        // at the high end, so the two separations change places.
        s.s1 = down ? RtrMaxSepDown : RtrMaxSepUp;
        s.s2 = down ? RtrMaxSepUp : RtrMaxSepDown;
        s.s = s.s1;
        s.proc = proc;
        s.cdata = cdata;
        s.stopped = false;

        Plane *plane;
        if (p.dir == GCR_RIGHT) {
            plane = rootUse->cu_def->cd_planes[PL_SUBCELL];
        } else {
            if (sideDef == nullptr) DBNewYank("__side_def__", &sideUse, &sideDef);
            if (sideDef == nullptr) return 0;
            // Filling the scratch cell is no edit of the layout, so it is kept out of the undo
            // record.
            UndoDisable();
            DBDefClearAll(sideDef);
            HierContext scx;
            scx.scx_use = rootUse;
            scx.scx_x = scx.scx_y = 0;
            scx.scx_area = *area;
            scx.scx_trans = *p.turn;
            DBCellCopyUses(&scx, sideUse, nullptr);
            UndoEnable();
            plane = sideDef->cd_planes[PL_SUBCELL];
        }
        // Starting at GL_INFINITY marks every edge as unexamined. This must be a pass of its own,
        // because the search also writes the client words of tiles it has not visited yet.
        TiSrArea(nullptr, plane, &s.area, glSetClientFunc, (ClientData) (intptr_t) GL_INFINITY);
        TiSrArea(nullptr, plane, &s.area, glSideSearchFunc, (ClientData) &s);
        if (p.dir == GCR_RIGHT) {
            // The layout's own plane: its tiles' client words go back.
            SigDisableInterrupts();
            // With interrupts held off this pass cannot be cut short, which would leave search
            // positions behind in the layout's tiles.
            TiSrArea(nullptr, plane, &s.area, glSetClientFunc, CLIENTDEFAULT);
            SigEnableInterrupts();
        }
        if (s.stopped) return 1;
        if (SigInterruptPending) return 0;
    }
    return 0;
}

int glShowSearchArea(RtrSide *side, ClientData)
{
    if (EditCellUse == nullptr) return 0;
    CellDef *def = EditCellUse->cu_def;
    char text[200];
    Rect r;
    // The rectangles come in turned coordinates and have to go through side_trans before they are
    // drawn in the layout.
    GeoTransRect(&side->side_trans, &side->side_search, &r);
    ShowRect(def, &r, GR_STYLE_SOLID);
    snprintf(text, sizeof text, "SEARCH %d %d %d %d\n", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
    TxMore(text);
    ShowRect(def, &r, GR_STYLE_ERASE_HIGHLIGHTS);
    GeoTransRect(&side->side_trans, &side->side_used, &r);
    ShowRect(def, &r, GR_STYLE_MEDIUM);
    snprintf(text, sizeof text, "USED   %d %d %d %d\n", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
    TxMore(text);
    ShowRect(def, &r, GR_STYLE_ERASE_HIGHLIGHTS);
    TxPrintf("--------\n");
    // Zero asks for the next side.
    return 0;
}

// ---- crossings ----

void glShowCross(GCRPin *pin, NLNet *net, int segment, int kind)
{
    // Kind 0 is a temporary crossing, 1 a permanent one, and other values erase; 2 also suppresses
    // the debug line.
    int style = kind == 0 ? GR_STYLE_MEDIUM : kind == 1 ? GR_STYLE_SOLID : GR_STYLE_ERASE_HIGHLIGHTS;
    if (kind != 2 && glDebugSet(glDebMaze)) {
        // Copied because NLNetName is called again for the same line, and the second call might
        // reuse the storage of the first result.
        std::string pinNet = NLNetName((NLNet *) pin->gcr_net);
        TxPrintf("%s (%d,%d), Net %s/%d->%s/%d, Ch %d\n", kind == 0 ? "temp" : "PERM",
                 pin->gcr_point.p_x, pin->gcr_point.p_y, pinNet.c_str(), pin->gcr_segment,
                 NLNetName(net), segment, (int) (intptr_t) pin->gcr_channel);
    }
    if (EditCellUse == nullptr) return;
    // A square of the wire's width with the pin at its lower left corner.
    Rect r = {pin->gcr_point,
              {pin->gcr_point.p_x + RtrLayer1Width, pin->gcr_point.p_y + RtrLayer1Width}};
    ShowRect(EditCellUse->cu_def, &r, style);
}

void glShowPath(GlPoint *path, GlPoint *stop, int kind)
{
    // The stop point itself is not drawn; with a null stop the path is drawn back to its start.
    for (GlPoint *p = path; p != nullptr && p != stop; p = p->gl_back)
        glShowCross(p->gl_pin, nullptr, 0, kind);
}
