// commands: the box, the view, the grid and what a window shows: box,
// findbox, grid, snap, see, expand, unexpand and tool.

#include <cstring>
#include <utility>

#include "commands/cmdInt.h"

#include "select/select.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// ---- box ----

namespace {

// A move shifts two opposite sides together, a size sets the upper or right side from its
// opposite, and a grow shifts one side alone.
enum { BOX_MOVE, BOX_SIZE, BOX_GROW };

// The factors turn a direction into changes of the four sides: "+left" 3 lowers xbot by 3, "-left"
// 3 raises it by 3. The name comes first because LookupStruct is given only the table and the size
// of a row. For the size rows the factors just tell width from height.
struct cmdBoxDir {
    const char *name;
    int kind;
    int xbot, ybot, xtop, ytop;     // each side moves by d times this
};

const cmdBoxDir cmdBoxDirs[] = {
    {"left", BOX_MOVE, -1, 0, -1, 0},   {"right", BOX_MOVE, 1, 0, 1, 0},
    {"up", BOX_MOVE, 0, 1, 0, 1},       {"down", BOX_MOVE, 0, -1, 0, -1},
    {"width", BOX_SIZE, 0, 0, 1, 0},    {"height", BOX_SIZE, 0, 0, 0, 1},
    {"+left", BOX_GROW, -1, 0, 0, 0},   {"+right", BOX_GROW, 0, 0, 1, 0},
    {"+up", BOX_GROW, 0, 0, 0, 1},      {"+down", BOX_GROW, 0, -1, 0, 0},
    {"-left", BOX_GROW, 1, 0, 0, 0},    {"-right", BOX_GROW, 0, 0, -1, 0},
    {"-up", BOX_GROW, 0, 0, 0, -1},     {"-down", BOX_GROW, 0, 1, 0, 0},
    {nullptr, 0, 0, 0, 0, 0},
};

} // namespace

static void cmdBoxUsage()
{
    TxError("Usage: box [[+/-]direction [distance]]\n");
    TxError("   or: box [width | height] [size]\n");
    TxError("   or: box llx lly urx ury     %s\n", "(location in edit cell coordinates)");
}

// Returns true, after telling the user, when the rectangle had to be cut back to the limit; held
// is filled in either way and is what the caller should use.
bool cmdHoldRect(const GeoWideRect &r, Rect *held)
{
    if (!DBWHoldRect(r, held))
        return false;
    TxError("The box is held within the coordinate limit (%d).\n", TiPlaneRect.r_xtop);
    return true;
}

// Puts the box in its root: lower-left first, then the upper-right corner.
// The sides are worked out in 64 bits and held within the coordinate limit.
static void cmdBoxPlace(CellDef *root, const GeoWideRect &r)
{
    Rect held;
    cmdHoldRect(r, &held);
    Point ll = held.r_ll, ur = held.r_ur;
    DBWMoveBox(DBW_LOWER_LEFT, &ll, false, root);
    DBWMoveBoxCorner(DBW_UPPER_RIGHT, &ur, false, root);
}

// Has three forms: four coordinates place the box in the root cell of the window under the cursor,
// no argument prints it, and a direction word changes it. The first form needs a window but no
// box; the other two need a box and take the root from it, wherever the cursor is.
void CmdBox(WindowRec *w, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc > 3) {
        if (argc != 5 || !StrIsInt(argv[1]) || !StrIsInt(argv[2]) || !StrIsInt(argv[3]) ||
            !StrIsInt(argv[4])) {
            cmdBoxUsage();
            return;
        }
        if (w == nullptr || w->w_client != DBWclientID || w->w_surface == nullptr) {
            TxError("Cursor not in a window.\n");
            return;
        }
        CellDef *root = ((CellUse *) w->w_surface)->cu_def;
        // A number too large for an int is clamped instead of wrapping round; cmdBoxPlace then
        // holds the sides within the smaller coordinate limit.
        GeoWideRect r = {StrToIntClamped(argv[1]), StrToIntClamped(argv[2]),
                         StrToIntClamped(argv[3]), StrToIntClamped(argv[4])};
        // When the window shows the edit cell's root, the numbers typed are edit cell coordinates
        // and must be brought into the root. In other windows they are root coordinates already.
        if (root == EditRootDef)
            r = GeoTransWide(&EditToRootTransform, r);
        cmdBoxPlace(root, r);
        return;
    }

    CellDef *root;
    Rect box;
    if (!DBWGetBox(&root, &box)) {
        TxError("Box tool must be present\n");
        return;
    }
    int width = box.r_xtop - box.r_xbot, height = box.r_ytop - box.r_ybot;
    if (argc == 1) {
        // The product is worked out in 64 bits: a box of 100000 by 100000 has an area of
        // 10000000000, which does not fit an int.
        TxPrintf("Box height: %d, width: %d, area: %lld\n", height, width,
                 (long long) height * width);
        if (root == EditRootDef) {
            Rect edit;
            DBWGetEditBox(&edit);
            TxPrintf("Edit cell coordinates: ll=(%d, %d) ur=(%d, %d)\n", edit.r_xbot,
                     edit.r_ybot, edit.r_xtop, edit.r_ytop);
        } else {
            TxPrintf("Root cell coordinates: ll=(%d, %d) ur=(%d, %d)\n", box.r_xbot, box.r_ybot,
                     box.r_xtop, box.r_ytop);
        }
        return;
    }

    // A negative result covers unknown and ambiguous words alike.
    int which = LookupStruct(argv[1], cmdBoxDirs, (int) sizeof cmdBoxDirs[0]);
    if (which < 0) {
        cmdBoxUsage();
        return;
    }
    const cmdBoxDir &dir = cmdBoxDirs[which];
    long long d;
    if (argc == 3) {
        if (!StrIsInt(argv[2])) {
            TxError("Distance or size must be an integer\n");
            return;
        }
        d = StrToIntClamped(argv[2]);
    } else if (dir.kind == BOX_SIZE) {
        // A size without a number is a question: it is answered and the box stays as it is.
        if (dir.xtop)
            TxPrintf("Box width: %d lambda\n", width);
        else
            TxPrintf("Box height: %d lambda\n", height);
        return;
    } else if (dir.kind == BOX_MOVE) {
        // By default the box moves by its own extent, so it lands edge to edge with its old place:
        // 0 to 10 moved right becomes 10 to 20.
        d = (dir.xbot != 0) ? width : height;
    } else {
        d = 1;
    }

    // In 64 bits a clamped distance can be added to any side without overflow; the result is cut
    // back only when the box is placed.
    GeoWideRect r = GeoWiden(&box);
    if (dir.kind == BOX_SIZE) {
        // A negative size is allowed: with xbot at 10, width -5 puts xtop at 5, and the exchange
        // below makes the box 5 to 10.
        if (dir.xtop)
            r.xtop = r.xbot + d;
        else
            r.ytop = r.ybot + d;
    } else {
        r.xbot += dir.xbot * d;
        r.ybot += dir.ybot * d;
        r.xtop += dir.xtop * d;
        r.ytop += dir.ytop * d;
    }
    // An inverted box has its sides exchanged.
    if (r.xbot > r.xtop)
        std::swap(r.xbot, r.xtop);
    if (r.ybot > r.ytop)
        std::swap(r.ybot, r.ytop);
    cmdBoxPlace(root, r);
}

// ---- findbox ----

void CmdFindBox(WindowRec *w, TxCommand *cmd)
{
    if (w == nullptr || w->w_client != DBWclientID || w->w_surface == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    CellDef *root;
    Rect box;
    if (!DBWGetBox(&root, &box)) {
        TxError("Put the box in a window first.\n");
        return;
    }
    // The box's coordinates mean something only in its own root, so they cannot be used to place
    // the view of another cell.
    if (root != ((CellUse *) w->w_surface)->cu_def) {
        TxError("The box is not in the same coordinate %s", "system as the window.\n");
        return;
    }
    if (cmd->tx_argc == 1) {
        const Rect &s = w->w_surfaceArea;
        int vw = s.r_xtop - s.r_xbot, vh = s.r_ytop - s.r_ybot;
        Rect view;
        // Centres the view on the box without changing its scale. The far sides are worked out
        // from the near ones, so halving an odd size loses nothing: for a box 10 to 20 and a view
        // 101 wide, the view runs from 15 - 50 = -35 to 66.
        view.r_xbot = (box.r_xbot + box.r_xtop) / 2 - vw / 2;
        view.r_ybot = (box.r_ybot + box.r_ytop) / 2 - vh / 2;
        view.r_xtop = view.r_xbot + vw;
        view.r_ytop = view.r_ybot + vh;
        WindMove(w, &view);
        return;
    }
    if (cmd->tx_argc == 2 && strcmp(cmd->tx_argv[1], "zoom") == 0) {
        // The margin on each side is a twentieth of the box but at least 2: a width of 100 gets 5,
        // a width of 30 gets 2. The minimum also gives a box of no width or height a view that can
        // be shown.
        int mx = (box.r_xtop - box.r_xbot) / 20, my = (box.r_ytop - box.r_ybot) / 20;
        if (mx <= 1) mx = 2;
        if (my <= 1) my = 2;
        Rect view = {{box.r_xbot - mx, box.r_ybot - my}, {box.r_xtop + mx, box.r_ytop + my}};
        WindMove(w, &view);
        return;
    }
    TxError("Usage: findbox [zoom]\n");
}

// ---- grid and snap ----

static bool cmdGridSpacing(const char *word, int *spacing)
{
    if (!StrIsInt(word)) {
        TxError("Grid spacing must be a positive integer.\n");
        return false;
    }
    *spacing = StrToIntClamped(word);
    if (*spacing <= 0) {
        TxError("Grid spacing must be greater than zero.\n");
        return false;
    }
    return true;
}

void CmdGrid(WindowRec *w, TxCommand *cmd)
{
    // Another client's window is no layout window: its data is not ours.
    w = cmdLayoutWindow(w);
    if (w == nullptr) return;
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    // One origin coordinate without the other is refused along with too many arguments.
    if (argc == 4 || argc > 5) {
        TxError("Usage: %s [xSpacing [ySpacing [xOrig yOrig]]]]\n", argv[0]);
        return;
    }
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    if (argc == 1) {
        // Only the flag is turned over; gridRect is kept, so the grid comes back with its last
        // spacing and origin.
        data->flags ^= DBW_GRID;
    } else if (argc == 2 && (strcmp(argv[1], "off") == 0 || strcmp(argv[1], "0") == 0)) {
        // "0" has to be caught here, since cmdGridSpacing would refuse it as a spacing.
        data->flags &= ~DBW_GRID;
    } else {
        // All the words are checked before the window's data is touched, so a bad one leaves the
        // grid as it was.
        int xs, ys;
        if (!cmdGridSpacing(argv[1], &xs)) return;
        // A single number gives a square grid.
        ys = xs;
        if (argc >= 3 && !cmdGridSpacing(argv[2], &ys)) return;
        int xo = 0, yo = 0;
        if (argc == 5) {
            if (!StrIsInt(argv[3]) || !StrIsInt(argv[4])) {
                TxError("Grid origin coordinates must be integers.\n");
                return;
            }
            xo = StrToIntClamped(argv[3]);
            yo = StrToIntClamped(argv[4]);
        }
        // The rectangle is one cell of the grid with its lower-left corner at the origin: "grid 2
        // 3 1 1" gives (1, 1) to (3, 4).
        data->gridRect = Rect{{xo, yo}, {xo + xs, yo + ys}};
        data->flags |= DBW_GRID;
    }
    WindAreaChanged(w, nullptr);
}

void CmdSnap(WindowRec *, TxCommand *cmd)
{
    static const char *const onOff[] = {"off", "on", nullptr};
    if (cmd->tx_argc == 2) {
        int which = Lookup(cmd->tx_argv[1], onOff);
        if (which < 0) {
            TxError("Usage: snap on   or   snap off\n");
            return;
        }
        // The position in onOff is the value itself: "off" is 0 and "on" is 1, so the order of the
        // words matters.
        DBWSnapToGrid = which;
    }
    TxPrintf("Snapping to grid is %sabled\n", DBWSnapToGrid ? "en" : "dis");
}

// ---- see ----

void CmdSee(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a layout window first.\n");
        return;
    }
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    bool hide = argc >= 2 && strcmp(argv[1], "no") == 0;
    if (argc > 3 || (argc == 3 && !hide)) {
        TxError("Usage: see [no] layers|allSame\n");
        return;
    }
    // Stays null for both "see" and "see no", which then apply to every layer.
    const char *word = hide ? (argc == 3 ? argv[2] : nullptr) : (argc == 2 ? argv[1] : nullptr);

    TileTypeBitMask mask;
    int flags = 0;
    if (word == nullptr) {
        mask = DBAllTypeBits;
    } else if (strcmp(word, "allSame") == 0) {
        // The empty mask keeps the loop below from touching any layer, so "allSame" changes
        // nothing but its flag.
        TTMaskZero(&mask);
        flags = DBW_ALLSAME;
    } else if (!CmdParseLayers(word, &mask)) {
        return;
    }
    // Labels are shown by a flag of the window and not by its visible types, so the label bit is
    // turned into that flag and then taken out of the mask. The cell and space bits are taken out
    // as well, so that the loop passes over them.
    if (TTMaskHasType(&mask, L_LABEL)) flags |= DBW_SEELABELS;
    TTMaskClearType(&mask, L_LABEL);
    TTMaskClearType(&mask, L_CELL);
    TTMaskClearType(&mask, TT_SPACE);

    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    // A layer named by the user can stand for several tile types, so its whole set from the table
    // is added or removed.
    for (TileType t = 0; t < DBNumUserLayers; t++) {
        if (!TTMaskHasType(&mask, t)) continue;
        if (hide)
            TTMaskClearMask(&data->visibleTypes, &DBLayerTypeMaskTbl[t]);
        else
            TTMaskSetMask(&data->visibleTypes, &DBLayerTypeMaskTbl[t]);
    }
    if (hide)
        data->flags &= ~flags;
    else
        data->flags |= flags;
    WindAreaChanged(w, &w->w_screenArea);
}

// ---- expand and unexpand ----

struct cmdExpandArgs {
    // Carries what cmdExpandFunc needs through the single ClientData argument; it lives on the
    // caller's stack during the search.
    int mask;
    TileTypeBitMask *types;
};

static int cmdExpandFunc(CellUse *use, ClientData cd)
{
    cmdExpandArgs *args = (cmdExpandArgs *) cd;
    // The area is marked in the parent, because cu_bbox is in the parent's coordinates. A use
    // without a parent has no such cell and is passed over.
    if (use->cu_parent != nullptr) DBWAreaChanged(use->cu_parent, &use->cu_bbox, args->mask, args->types);
    return 0;
}

// Expands or unexpands, in the window, every use under the box.
static void cmdExpandUnderBox(WindowRec *w, bool expand)
{
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    Rect box;
    int mask;
    DBWGetBoxWindow(&box, &mask);
    // The box's mask and the window's own must share a bit; otherwise the area would be taken from
    // a box that this window does not show.
    if (!(mask & data->windowMask)) {
        TxError("The box isn't in the same window as the cursor.\n");
        return;
    }
    cmdExpandArgs args = {data->windowMask, expand ? &DBAllButSpaceBits : nullptr};
    DBExpandArea((CellUse *) w->w_surface, &box, data->windowMask, expand, cmdExpandFunc,
                 (ClientData) &args);
}

void CmdExpand(WindowRec *w, TxCommand *cmd)
{
    bool toggle = false;
    // Any beginning of "toggle" will do, such as "t" or "tog". The empty word is ruled out first,
    // since comparing zero characters would accept it.
    if (cmd->tx_argc > 2 || (cmd->tx_argc == 2 && (cmd->tx_argv[1][0] == '\0' ||
                                                   strncmp(cmd->tx_argv[1], "toggle",
                                                           strlen(cmd->tx_argv[1])) != 0))) {
        TxError("Usage: %s or %s toggle\n", cmd->tx_argv[0], cmd->tx_argv[0]);
        return;
    }
    toggle = cmd->tx_argc == 2;
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    if (toggle) {
        // Toggling works on the selection and not on the box, so it does not matter here which
        // window holds the box.
        SelectExpand(((LayoutWinData *) w->w_clientData)->windowMask);
        return;
    }
    cmdExpandUnderBox(w, true);
}

void CmdUnexpand(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    cmdExpandUnderBox(w, false);
}

// ---- tool ----

void CmdTool(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc == 1) {
        // Without a name, the choice of the tool is left to DBWChangeButtonHandler.
        DBWChangeButtonHandler(nullptr);
        return;
    }
    if (cmd->tx_argc > 2) {
        TxError("Usage: %s [name|info]\n", cmd->tx_argv[0]);
        return;
    }
    // Tested before the word is taken as a tool's name, so "info" cannot be used to choose a tool.
    if (strcmp(cmd->tx_argv[1], "info") == 0) {
        DBWPrintButtonDoc();
        return;
    }
    DBWChangeButtonHandler(cmd->tx_argv[1]);
}
