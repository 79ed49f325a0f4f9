// commands: choosing the selection (select) and acting on it: copy, move,
// stretch, delete, array, clockwise, sideways, upsidedown and what.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/cmdInt.h"

#include "select/select.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// ---- what the select command remembers between calls ----

namespace {

// Repeated selects at one spot step through these in order with (level + 1) % 3, so a chunk is
// followed by its region, then its net, then a chunk again. Reordering the values changes that
// sequence.
enum { LEVEL_CHUNK, LEVEL_REGION, LEVEL_NET };

// The 2-pixel square around the screen point of the last select that looked
// at a point, and that select's command number.
Rect cmdLastSquare = {{0, 0}, {-1, -1}};
// The square starts inverted (0 up to -1), so no point lies inside it and the first select can't
// count as a repeat.
int cmdLastCommand = -2;

int cmdPaintLevel = LEVEL_CHUNK;
// The type picked by the last chunk select. The region and net steps reuse it, and the next chunk
// search starts just after it.
TileType cmdLastType = TT_ERROR_PS;     // the first pick starts at type 6
// Kept so that the region step can tell whether the region reaches beyond the chunk already
// picked.
Rect cmdLastChunk = {{0, 0}, {-1, -1}};
// Whether the last paint pick was a removal. Switching between adding and removing restarts at the
// chunk level.
bool cmdLastPaintLess = false;

// The use found by the last cell pick, handed back to the search so that a repeat at the same spot
// can go on from it. Null starts the search afresh.
CellUse *cmdLastCellUse = nullptr;
Point cmdLastCellXY = {0, 0};
bool cmdLastCellLess = false;

// There is one slot, not a list: a later registration replaces the earlier one, and a null
// procedure turns the call off.
void (*cmdSelectChangedProc)(ClientData) = nullptr;
ClientData cmdSelectChangedData = nullptr;

// The index of a word here is its option number, so the order must match the enum below. The null
// ends the table for Lookup.
const char *const cmdSelectOptions[] = {"area", "visible", "cell", "clear", "help", "save",
                                        "box", nullptr};
// OPT_DEFAULT has no word in the table. It stands for the plain form and, coming last, equals the
// number of option words.
enum { OPT_AREA, OPT_VISIBLE, OPT_CELL, OPT_CLEAR, OPT_HELP, OPT_SAVE, OPT_BOX, OPT_DEFAULT };

// The help lines: the default form first, then the options in order.
const char *const cmdSelectHelp[] = {
    "[more | less] [layers]          [de]select paint chunk/region/net under\n"
    "                                           cursor, or [de]select subcell if cursor\n"
    "\t\t                           over space",
    "[more | less] area [layers]     [de]select all info under box in layers",
    "[more | less] visible [layers]  [de]select all visible info under box in layers",
    "[more | less] cell [name]       [de]select cell under cursor, or \"name\"",
    "clear                           clear selection",
    "help                            print this message",
    "save file                       save selection on disk in file.zmx",
    "[more | less] box [layers]      [de]select chunk/region/net \n"
    "\t\t\t\t\t specified by lower left corner\n"
    "\t\t\t\t\t of the current box",
};

const char *cmdHelpLine(int option)
{
    return cmdSelectHelp[option == OPT_DEFAULT ? 0 : option + 1];
}

void cmdBadArguments(int option)
{
    TxError("Bad arguments:\n    select %s\n", cmdHelpLine(option));
}

bool cmdIsPrefix(const char *word, const char *of)
{
    // The typed word may be shorter than the full one, so "m" matches "more", but "mores" doesn't.
    // The length test keeps an empty word from matching everything.
    size_t n = strlen(word);
    return n > 0 && strncmp(word, of, n) == 0;
}

bool cmdIsInt(const char *s)
{
    // A lone "-" or "+" is refused whatever StrIsInt makes of it, since it holds no digit.
    return s[0] != '\0' && StrIsInt(s) && !(s[1] == '\0' && (s[0] == '-' || s[0] == '+'));
}

bool cmdOneBit(int mask)
{
    // mask & (mask - 1) drops the lowest set bit, so nothing is left when there was just one: 4 &
    // 3 is 0, while 6 & 5 is 4. Zero is excluded separately.
    return mask != 0 && (mask & (mask - 1)) == 0;
}

// A layer list for the selection: exactly space means "*,label".
bool cmdSelectLayers(const char *text, TileTypeBitMask *mask)
{
    if (!CmdParseLayers(text, mask)) return false;
    TileTypeBitMask space;
    TTMaskSetOnlyType(&space, TT_SPACE);
    if (TTMaskEqual(mask, &space)) CmdParseLayers("*,label", mask);
    return true;
}

// The box and a window showing it; the window under the cursor when the box
// shows in several.  NULL after a message.
WindowRec *cmdBoxAreaWindow(Rect *box)
{
    int mask;
    WindowRec *w = DBWGetBoxWindow(box, &mask);
    if (w == nullptr) {
        TxPrintf("The box isn't in a window.\n");
        return nullptr;
    }
    // With one bit set there is no doubt which window is meant. With several, the cursor decides,
    // and its window must be among those showing the box.
    if (cmdOneBit(mask)) return w;
    w = CmdGetRootPoint(nullptr, nullptr);
    if (w == nullptr) return nullptr;
    if (!(((LayoutWinData *) w->w_clientData)->windowMask & mask)) {
        TxPrintf("The box is in more than one window;  use the cursor\n");
        TxPrintf("to select the one you want to select from.\n");
        return nullptr;
    }
    return w;
}

void cmdSelectAreaOrVisible(const char *layers, bool less, bool visibleOnly)
{
    Rect box;
    // A removal needs the box to be in a window too, although the window itself is used only when
    // selecting.
    WindowRec *w = cmdBoxAreaWindow(&box);
    if (w == nullptr) return;
    TileTypeBitMask mask;
    if (!cmdSelectLayers(layers, &mask)) return;
    TTMaskClearType(&mask, TT_SPACE);
    if (less) {
        SelRemoveArea(&box, &mask);
        return;
    }
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    if (visibleOnly) {
        // Starts at 1 because space has already been taken out of the mask.
        for (TileType t = 1; t < DBNumTypes; t++)
            if (!TTMaskHasType(&data->visibleTypes, t)) TTMaskClearType(&mask, t);
        // Labels have their own display flag in the window, so the label layer is tested apart
        // from the visible types.
        if (!(data->flags & DBW_SEELABELS)) TTMaskClearType(&mask, L_LABEL);
    }
    HierContext scx;
    scx.scx_use = (CellUse *) w->w_surface;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = box;
    // The search starts at the window's root use with the identity transform, so the box is taken
    // in root coordinates as it stands.
    scx.scx_trans = GeoIdentityTransform;
    SelectArea(&scx, &mask, data->windowMask);
}

} // namespace

void cmdSelectArea(const char *layers, bool less)
{
    cmdSelectAreaOrVisible(layers, less, false);
}

void cmdSelectVisible(const char *layers, bool less)
{
    cmdSelectAreaOrVisible(layers, less, true);
}

void CmdRegisterSelectChanged(void (*proc)(ClientData cdata), ClientData cdata)
{
    // CmdSelect calls this before it carries out the option, so it also runs for a select that is
    // then refused or finds nothing.
    cmdSelectChangedProc = proc;
    cmdSelectChangedData = cdata;
}

// ---- select ----

namespace {

// The point forms: paint (chunk, region, net) or a cell under the point.
void cmdSelectPoint(WindowRec *w, TxCommand *cmd, int option, int argc, char **argv, bool more,
                    bool less)
{
    // This comes before the place and layers are checked, so a plain select that fails further
    // down still leaves the selection empty. With more or less the old selection stays.
    if (!more && !less) SelectClear();

    Point point;
    Rect area;
    const char *layers = nullptr;
    if (option == OPT_BOX) {
        CellDef *boxRoot;
        Rect box;
        if (!DBWGetBox(&boxRoot, &box)) {
            TxError("Box tool must be present\n");
            return;
        }
        // The same choice of window as for area selects: a box showing in several windows needs
        // the cursor in one of them.
        int mask;
        w = DBWGetBoxWindow(nullptr, &mask);
        if (w == nullptr) {
            TxError("Box tool does not exist in any window\n");
            return;
        }
        if (!cmdOneBit(mask)) {
            w = CmdGetRootPoint(nullptr, nullptr);
            if (w == nullptr) return;
            if (!(((LayoutWinData *) w->w_clientData)->windowMask & mask)) {
                TxError("Box present in multiple windows; use the cursor\nto select the one "
                        "you want\n");
                return;
            }
        }
        point = box.r_ll;
        // The corner is widened to a square one unit on a side, so that there is an area to
        // search: a corner at (10, 20) gives 10 to 11 by 20 to 21.
        area = Rect{box.r_ll, {box.r_xbot + 1, box.r_ybot + 1}};
        if (argc == 3) layers = argv[2];
    } else {
        w = CmdGetRootPoint(&point, &area);
        if (w == nullptr) return;
        // A single word that is no option is a layer list. For the cell option layers stays null,
        // because there the extra word is a cell name.
        if (option == OPT_DEFAULT && argc == 2) layers = argv[1];
    }
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    CellUse *rootUse = (CellUse *) w->w_surface;
    CellDef *rootDef = rootUse->cu_def;
    HierContext scx;
    scx.scx_use = rootUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = area;
    scx.scx_trans = GeoIdentityTransform;

    TileTypeBitMask found;
    // What is under the place, cut down to the types this window shows and without space and the
    // DRC types. An empty result sends the select on to cells.
    DBTreeSrTypeMask(rootUse, &area, data->windowMask, &found);
    TTMaskAndMask(&found, &data->visibleTypes);
    TTMaskAndMask(&found, &DBAllButSpaceAndDRCBits);

    const Point &sp = cmd->tx_p;
    // A repeat needs both nearness and no command in between. After a select at (100, 50) as
    // command 7, a point within 98 to 102 by 48 to 52 counts only if this is command 8.
    bool samePlace = sp.p_x >= cmdLastSquare.r_xbot && sp.p_x <= cmdLastSquare.r_xtop &&
                     sp.p_y >= cmdLastSquare.r_ybot && sp.p_y <= cmdLastSquare.r_ytop &&
                     cmdLastCommand == TxCommandCount - 1;
    // Updated after the test above and before the returns below, so a pick that fails still counts
    // as the previous one. The square is centred anew each time, so small drifts go on counting as
    // the same place.
    cmdLastSquare = Rect{{sp.p_x - 2, sp.p_y - 2}, {sp.p_x + 2, sp.p_y + 2}};
    cmdLastCommand = TxCommandCount;

    // Paint wins over cells: a subcell is picked here only when no usable paint is found or the
    // cell option asks for it.
    if (!TTMaskIsZero(&found) && option != OPT_CELL) {
        if (layers != nullptr) {
            TileTypeBitMask mask;
            if (!cmdSelectLayers(layers, &mask)) {
                TxError("Invalid layer specification\n");
                return;
            }
            TTMaskAndMask(&found, &mask);
            if (TTMaskIsZero(&found)) {
                TxError("No paint of this type under the cursor/box\n");
                return;
            }
        }
        // Three repeats after a chunk pick go to region, net and chunk again. Any other place, or
        // a change between adding and removing, goes back to the chunk.
        if (samePlace && less == cmdLastPaintLess)
            cmdPaintLevel = (cmdPaintLevel + 1) % 3;
        else
            cmdPaintLevel = LEVEL_CHUNK;
        // Region and net grow from the type last picked, so if that type isn't among those found
        // now, a new chunk must be picked first.
        if (cmdPaintLevel != LEVEL_CHUNK && !TTMaskHasType(&found, cmdLastType))
            cmdPaintLevel = LEVEL_CHUNK;
        cmdLastPaintLess = less;

        if (cmdPaintLevel == LEVEL_CHUNK) {
            // The search starts one past the last type and wraps round to TT_MAGNET, so each new
            // round at a spot takes the next type there. With types 8 and 11 present and 8 picked
            // last, 11 comes next, then 8 again. The loop ends only because found holds a type in
            // that range; the empty case was dealt with above.
            TileType t = cmdLastType;
            do {
                t++;
                if (t >= DBNumTypes) t = TT_MAGNET;
            } while (!TTMaskHasType(&found, t));
            cmdLastType = t;
            Rect chunk;
            SelectChunk(&scx, t, data->windowMask, &chunk, less);
            cmdLastChunk = chunk;
            // The box moves to the chunk only when something was added and the rectangle has an
            // area.
            if (!less && chunk.r_xbot < chunk.r_xtop && chunk.r_ybot < chunk.r_ytop)
                DBWSetBox(rootDef, &chunk);
            return;
        }
        if (cmdPaintLevel == LEVEL_REGION) {
            Rect region;
            SelectRegion(&scx, cmdLastType, data->windowMask, &region, less);
            const Rect &c = cmdLastChunk;
            // If the region's bounds lie within the chunk's, the region step would show nothing
            // new. A chunk of 0 to 10 by 0 to 4 with a region of the same bounds goes straight on
            // to the net in the same command.
            bool nothingMore = region.r_xbot >= c.r_xbot && region.r_xtop <= c.r_xtop &&
                               region.r_ybot >= c.r_ybot && region.r_ytop <= c.r_ytop;
            if (!nothingMore) return;
            // Recorded as the net level, so that the next repeat starts a new chunk instead of
            // doing the net again.
            cmdPaintLevel = LEVEL_NET;
        }
        Rect net;
        SelectNet(&scx, cmdLastType, data->windowMask, &net, less);
        return;
    }

    // A cell.
    if (layers != nullptr) {
        // There is no paint to pick here, so the list is parsed only to choose the message: a bad
        // list, or a good one with nothing under the place.
        TileTypeBitMask mask;
        if (!cmdSelectLayers(layers, &mask))
            TxError("Invalid layer specification\n");
        else
            TxError("No paint of this type under the cursor/box\n");
        return;
    }
    if (argc > 3) {
        cmdBadArguments(option);
        return;
    }
    CellUse *use;
    Transform trans;
    Point xy;
    std::string shown;
    // A named cell is looked up by its path from the window's root use; the cursor's place plays
    // no part in finding it.
    if (option == OPT_CELL && argc == 3) {
        HierContext found;
        DBResolveUsePath(argv[2], rootUse, &found);
        if (found.scx_use == nullptr) {
            TxError("Couldn't find a cell use named \"%s\"\n", argv[2]);
            return;
        }
        use = found.scx_use;
        trans = found.scx_trans;
        xy = Point{found.scx_x, found.scx_y};
        shown = argv[2];
        // The next select is never at the same place.
        cmdLastSquare = Rect{{-1000, -1000}, {-1000, -1000}};
    } else {
        // The search goes on from the last use only on a repeat at the same place and in the same
        // mode. Once the root use itself was reached there is nothing further to go on to, so the
        // round starts again.
        if (cmdLastCellUse == rootUse || !samePlace || less != cmdLastCellLess)
            cmdLastCellUse = nullptr;
        cmdLastCellLess = less;
        char path[198];
        path[0] = '\0';
        // The last pointer stops one short of the buffer's end, which keeps a byte for the closing
        // null.
        TerminalPath tpath = {path, path, path + sizeof path - 1};
        use = DBSelectUseAtPoint(rootUse, cmdLastCellUse, &cmdLastCellXY, &area,
                                 data->windowMask, &trans, &xy, &tpath);
        if (use != nullptr) {
            // The part up to the first slash is left out of the message: "top/a/b" is shown as
            // "a/b".
            const char *slash = strchr(path, '/');
            shown = slash != nullptr ? slash + 1 : path;
        } else {
            // With no subcell under the place the root use itself is picked, at its lowest array
            // indices.
            use = rootUse;
            xy = Point{rootUse->cu_array.ar_xlo, rootUse->cu_array.ar_ylo};
            trans = GeoIdentityTransform;
            shown = rootUse->cu_id != nullptr ? rootUse->cu_id : "";
        }
    }
    cmdLastCellUse = use;
    cmdLastCellXY = xy;

    Transform elementInv, useTrans;
    // trans places the one array element that was hit, while the selection takes the whole use.
    // Undoing the element's own offset first gives the transform of the use: if the element sits
    // 20 to the right within the array and trans puts it at 120, the use belongs at 100.
    GeoInvertTrans(DBArrayElementTransform(use, xy.p_x, xy.p_y), &elementInv);
    GeoTransTrans(&elementInv, &trans, &useTrans);
    if (less)
        SelectRemoveCellUse(use, &useTrans);
    else
        SelectCell(use, rootDef, &useTrans, samePlace);

    Rect box;
    // This uses trans, not useTrans, so the box surrounds the element that was hit and not the
    // whole array. It is set for removals as well.
    GeoTransRect(&trans, &use->cu_def->cd_bbox, &box);
    DBWSetBox(rootDef, &box);
    TxPrintf("Selected cell is %s (%s)\n", use->cu_def->cd_name, shown.c_str());
}

} // namespace

void CmdSelect(WindowRec *w, TxCommand *cmd)
{
    WindCheckOnlyWindow(&w);
    if (w == nullptr || w->w_client != DBWclientID || w->w_surface == nullptr) {
        TxError("Put the cursor in a layout window\n");
        return;
    }
    int argc = cmd->tx_argc;
    // A copy of the word pointers, so that taking out more or less leaves the command's own list
    // as it was.
    std::vector<char *> words(cmd->tx_argv, cmd->tx_argv + argc);
    bool more = false, less = false;
    if (argc >= 2) {
        // Tested before options and layer names, so a first word such as "m" or "le" is taken as
        // the modifier and never as a layer.
        if (cmdIsPrefix(words[1], "more"))
            more = true;
        else if (cmdIsPrefix(words[1], "less"))
            less = true;
        if (more || less) {
            // From here on the words and argc look the same with or without the modifier: "select
            // more area poly" leaves "area" at 1 and "poly" at 2, with argc 3.
            words.erase(words.begin() + 1);
            argc--;
        }
    }
    char **argv = words.data();

    int option = OPT_DEFAULT;
    if (argc > 1) {
        // A single unknown word is left to be read as layers later on. With more words after it,
        // it can only be a mistaken option, so the help is printed.
        int which = Lookup(argv[1], cmdSelectOptions);
        if (which >= 0) {
            option = which;
        } else if (argc > 2) {
            TxError("\"%s\" isn't a valid select option.\n", argv[1]);
            option = OPT_HELP;
            argc = 2;
        }
    }

    if (cmdSelectChangedProc != nullptr) (*cmdSelectChangedProc)(cmdSelectChangedData);

    switch (option) {
    case OPT_AREA:
    case OPT_VISIBLE: {
        if (argc > 3) {
            cmdBadArguments(option);
            return;
        }
        if (!more && !less) SelectClear();
        const char *layers = argc == 3 ? argv[2] : "*,label,subcell";
        if (option == OPT_AREA)
            cmdSelectArea(layers, less);
        else
            cmdSelectVisible(layers, less);
        return;
    }
    case OPT_CLEAR:
        if (more || less || argc > 2) {
            cmdBadArguments(option);
            return;
        }
        SelectClear();
        return;
    case OPT_HELP:
        TxPrintf("Selection commands are:\n");
        for (int i = 0; i < OPT_DEFAULT + 1; i++) TxPrintf("    select %s\n", cmdSelectHelp[i]);
        return;
    case OPT_SAVE: {
        if (argc != 3) {
            cmdBadArguments(option);
            return;
        }
        DBFixLabelTypes(SelectDef, &TiPlaneRect);
        // A copy, so the area being painted stays fixed even if the bounding box of SelectDef
        // changes meanwhile.
        Rect box = SelectDef->cd_bbox;
        DBPlanePaint(SelectDef->cd_planes[PL_DRC_CHECK], &box,
                     DBStdPaintTbl(TT_CHECKPAINT, PL_DRC_CHECK), nullptr);
        DBUpdateStamps();
        CmdSaveCell(SelectDef, argv[2], false, false);
        return;
    }
    case OPT_CELL:
    case OPT_BOX:
        if (argc > 3) {
            cmdBadArguments(option);
            return;
        }
        break;
    default:
        // The plain form takes at most one word, its layer list.
        if (argc > 2) {
            cmdBadArguments(option);
            return;
        }
        break;
    }
    cmdSelectPoint(w, cmd, option, argc, argv, more, less);
}

// ---- copy and move ----

namespace {

// A translation held to what a move within the planes can use: anything
// further takes the selection beyond the coordinate limit all the same,
// and the selection refuses it; an int could not hold it.
Point cmdHeldDelta(long long dx, long long dy)
{
    // Two places within the limits differ by at most twice the limit, so larger values are already
    // out of reach. With limits of -1000 and 1000, a move by 5000 is held to 2002, which takes
    // even a point at -1000 out to 1002.
    const long long most = 2LL * TiPlaneRect.r_xtop + 2;
    return Point{(int)std::clamp(dx, -most, most), (int)std::clamp(dy, -most, most)};
}

// A direction word and an optional amount: the translation; FALSE after a
// message.
bool cmdDirectionAmount(int argc, char **argv, Point *d, void (*usage)(const char *))
{
    int pos = GeoNameToPos(argv[1], true, true);
    if (pos < 0) return false;
    // 64 bits, so that negating the lowest int for south or west doesn't overflow. A negative
    // amount is allowed and goes the opposite way: "north -5" gives (0, -5).
    long long amount = 1;
    if (argc == 3) {
        if (!cmdIsInt(argv[2])) {
            (*usage)(argv[0]);
            return false;
        }
        amount = StrToIntClamped(argv[2]);
    }
    switch (pos) {
    case GEO_NORTH: *d = cmdHeldDelta(0, amount); break;
    case GEO_EAST: *d = cmdHeldDelta(amount, 0); break;
    case GEO_SOUTH: *d = cmdHeldDelta(0, -amount); break;
    case GEO_WEST: *d = cmdHeldDelta(-amount, 0); break;
    // Positions other than the four sides, such as corners, give no single direction for an amount
    // and are refused.
    default: (*usage)(argv[0]); return false;
    }
    return true;
}

void cmdCopyMoveUsage(const char *name)
{
    TxError("Usage: %s [direction [amount]]\n", name);
    TxError("   or: %s to x y\n", name);
}

// The box moved with the selection; it is held within the coordinate
// limit, as a move of the selection is.
void cmdMoveBoxBy(CellDef *root, const Rect &box, const Point &d)
{
    Transform t = GeoIdentityTransform;
    t.t_c = d.p_x;
    t.t_f = d.p_y;
    // The sum is made in wide coordinates and only then held, as a box near the limit plus a large
    // move might not fit an int.
    GeoWideRect r = GeoTransWide(&t, GeoWiden(&box));
    Rect held;
    cmdHoldRect(r, &held);
    DBWSetBox(root, &held);
}

void cmdCopyOrMove(TxCommand *cmd, bool move)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc >= 5) {
        cmdCopyMoveUsage(argv[0]);
        return;
    }
    Point d;
    bool moveBox = false;
    CellDef *root;
    Rect box;
    // Two forms meet here: a destination, from the point or from "to x y", whose distance is
    // measured from the box corner, and a direction, which needs no box.
    if (argc == 1 || strcmp(argv[1], "to") == 0) {
        long long destX, destY;
        if (argc == 1) {
            Point dest;
            WindowRec *pw = DBWGetPoint(&dest, nullptr);
            if (pw == nullptr || ((CellUse *) pw->w_surface)->cu_def != EditRootDef) {
                if (move) {
                    TxError("\"Move\" uses the point as the place to put down a\n");
                    TxError("    the selection, but the point doesn't point to the\n");
                    TxError("    edit cell.\n");
                } else {
                    TxError("\"Copy\" uses the point as the place to put down a\n");
                    TxError("    copy of the selection, but the point doesn't\n");
                    TxError("    point to the edit cell.\n");
                }
                return;
            }
            destX = dest.p_x;
            destY = dest.p_y;
        } else {
            if (argc != 4 || !cmdIsInt(argv[2]) || !cmdIsInt(argv[3])) {
                cmdCopyMoveUsage(argv[0]);
                return;
            }
            // In 64 bits: a point near an int's limit must not wrap.
            Point edit = {StrToIntClamped(argv[2]), StrToIntClamped(argv[3])};
            // The typed place is in edit cell coordinates, while the box is in root ones. As a
            // rectangle of no size it can go through the rectangle transform, and its two corners
            // stay equal even if the edit cell is turned.
            Rect at = {edit, edit};
            GeoWideRect dest = GeoTransWide(&EditToRootTransform, GeoWiden(&at));
            destX = dest.xbot;
            destY = dest.ybot;
        }
        if (!DBWGetBox(&root, &box) || root != SelectRootDef) {
            const char *what = move ? "Move" : "Copy";
            TxError("\"%s\" uses the box lower-left corner as a place\n", what);
            TxError("    to pick up the selection for %s, but the box\n",
                    move ? "moving" : "copying");
            TxError("    isn't in a window containing the selection.\n");
            return;
        }
        // From the box's lower-left corner to the destination: a box at (10, 10) and a destination
        // of (25, 5) give (15, -5). The operands are 64-bit, so the difference can't wrap before
        // it is held.
        d = cmdHeldDelta(destX - box.r_xbot, destY - box.r_ybot);
        moveBox = true;
    } else {
        if (!cmdDirectionAmount(argc, argv, &d, cmdCopyMoveUsage)) return;
        // The direction form works without a box; the box then just stays out of it. For move, a
        // box also qualifies when the selection has no root.
        moveBox =
            DBWGetBox(&root, &box) && (root == SelectRootDef || (move && SelectRootDef == nullptr));
    }
    Transform t = GeoIdentityTransform;
    t.t_c = d.p_x;
    t.t_f = d.p_y;
    // The box follows only a selection that could go.
    if (move ? !SelectTransform(&t) : !SelectCopy(&t))
        return;
    if (moveBox)
        cmdMoveBoxBy(root, box, d);
}

} // namespace

void CmdCopy(WindowRec *, TxCommand *cmd)
{
    cmdCopyOrMove(cmd, false);
}

void CmdMove(WindowRec *, TxCommand *cmd)
{
    cmdCopyOrMove(cmd, true);
}

// ---- stretch ----

static void cmdStretchUsage(const char *name)
{
    TxError("Usage: %s [direction [amount]]\n", name);
}

void CmdStretch(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc > 3) {
        cmdStretchUsage(argv[0]);
        return;
    }
    CellDef *root;
    Rect box;
    // root and box are filled in only if a box exists, so later code reads them only when this is
    // true.
    bool boxInSelection = DBWGetBox(&root, &box) && root == SelectRootDef;
    Point d;
    if (argc == 1) {
        if (!boxInSelection) {
            TxError("\"Stretch\" uses the box lower-left corner as a place\n");
            TxError("    to pick up the selection for stretching, but the\n");
            TxError("    box isn't in a window containing the selection.\n");
            return;
        }
        Point p;
        WindowRec *pw = DBWGetPoint(&p, nullptr);
        if (pw == nullptr || ((CellUse *) pw->w_surface)->cu_def != EditRootDef) {
            TxError("\"Stretch\" uses the point as the place to put down a\n");
            TxError("    the selection, but the point doesn't point to the\n");
            TxError("    edit cell.\n");
            return;
        }
        // Widened before subtracting, so that places far apart don't overflow.
        d = cmdHeldDelta((long long)p.p_x - box.r_xbot, (long long)p.p_y - box.r_ybot);
        // A stretch goes along one axis, so the smaller part is dropped: (7, -3) becomes (7, 0).
        // On a tie, x is kept.
        if (std::abs(d.p_x) >= std::abs(d.p_y))
            d.p_y = 0;
        else
            d.p_x = 0;
    } else if (!cmdDirectionAmount(argc, argv, &d, cmdStretchUsage)) {
        return;
    }
    if (SelectStretch(d.p_x, d.p_y) && boxInSelection)
        cmdMoveBoxBy(root, box, d);
}

// ---- delete and array ----

void CmdDelete(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    SelectDelete("deleted");
}

void CmdArray(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    ArrayInfo a = {0, 0, 0, 0, 0, 0};
    bool ok = false;
    if (argc == 3 && cmdIsInt(argv[1]) && cmdIsInt(argv[2])) {
        int xsize = StrToIntClamped(argv[1]), ysize = StrToIntClamped(argv[2]);
        // Sizes count elements and the indices start at 0, so "array 4 3" gives x 0 to 3 and y 0
        // to 2. A size below 1 ends in the usage message.
        if (xsize >= 1 && ysize >= 1) {
            a.ar_xhi = xsize - 1;
            a.ar_yhi = ysize - 1;
            ok = true;
        }
    } else if (argc == 5 && cmdIsInt(argv[1]) && cmdIsInt(argv[2]) && cmdIsInt(argv[3]) &&
               cmdIsInt(argv[4])) {
        // The four-number form gives the index bounds themselves, x pair first, and they are
        // passed on as typed.
        a.ar_xlo = StrToIntClamped(argv[1]);
        a.ar_xhi = StrToIntClamped(argv[2]);
        a.ar_ylo = StrToIntClamped(argv[3]);
        a.ar_yhi = StrToIntClamped(argv[4]);
        ok = true;
    }
    if (!ok) {
        TxError("Usage: array xlo xhi ylo yhi or array xsize ysize\n");
        return;
    }
    CellDef *root;
    Rect box;
    if (!DBWGetBox(&root, &box)) {
        TxError("Position the box to indicate the array spacing.\n");
        return;
    }
    // The box's width and height are the steps between elements, so a box of 12 by 8 spaces
    // columns 12 apart and rows 8 apart. Its position doesn't matter.
    a.ar_xsep = box.r_xtop - box.r_xbot;
    a.ar_ysep = box.r_ytop - box.r_ybot;
    SelectArray(&a);
}

// ---- turning and mirroring ----

// The selection turned or mirrored about its lower-left corner, the box
// with it when it is in the selection's root.
static void cmdTransformSelection(const Transform *turn)
{
    Rect b = SelectDef->cd_bbox, tb;
    GeoTransRect(turn, &b, &tb);
    Transform t;
    // The turn is made about the origin, then shifted so that the lower-left corner comes back to
    // where it was. At 180 degrees, (10, 20) to (30, 25) becomes (-30, -25) to (-10, -20), and the
    // shift of (40, 45) puts it back on the same rectangle.
    GeoTranslateTrans(turn, b.r_xbot - tb.r_xbot, b.r_ybot - tb.r_ybot, &t);
    CellDef *root;
    Rect box;
    // Read before the selection is changed; the box is turned only once the change has succeeded,
    // so the two stay together.
    bool moveBox = DBWGetBox(&root, &box) && root == SelectRootDef;
    if (!SelectTransform(&t))
        return;
    if (moveBox) {
        Rect nb;
        cmdHoldRect(GeoTransWide(&t, GeoWiden(&box)), &nb);
        DBWSetBox(root, &nb);
    }
}

void CmdClockwise(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    if (argc > 2 || (argc == 2 && !cmdIsInt(cmd->tx_argv[1]))) {
        TxError("Usage: %s [degrees]\n", cmd->tx_argv[0]);
        return;
    }
    // Just the three quarter turns are accepted; 0, 360 and negative angles end in the message
    // below.
    int degrees = argc == 2 ? StrToIntClamped(cmd->tx_argv[1]) : 90;
    const Transform *turn;
    switch (degrees) {
    case 90: turn = &Geo90Transform; break;
    case 180: turn = &Geo180Transform; break;
    case 270: turn = &Geo270Transform; break;
    default: TxError("Rotation angle must be 90, 180, or 270 degrees\n"); return;
    }
    cmdTransformSelection(turn);
}

void CmdSideways(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    cmdTransformSelection(&GeoSidewaysTransform);
}

void CmdUpsideDown(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    cmdTransformSelection(&GeoUpsideDownTransform);
}

// ---- what ----

namespace {

// Holds copies of the strings, so sorting and printing don't depend on the labels after they have
// been enumerated.
struct cmdWhatLabel {
    TileType type;
    std::string text;
    std::string cell;
};

const char *cmdTypeName(TileType t)
{
    // A type outside the table, or one without a name, is shown as "space", so the result is never
    // null and can go straight to a %s.
    const char *name = (t >= 0 && t < TT_MAXTYPES) ? DBTypeLongNameTbl[t] : nullptr;
    return name != nullptr ? name : "space";
}

} // namespace

void CmdWhat(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage: what\n");
        return;
    }
    // The types are gathered in a mask first, so each layer is listed once, in type order, however
    // many pieces of it are selected.
    TileTypeBitMask layers;
    TTMaskZero(&layers);
    SelEnumPaint(
        &DBAllButSpaceAndDRCBits, false, nullptr,
        [](Rect *, TileType type, ClientData cd) -> int {
            TTMaskSetType((TileTypeBitMask *) cd, type);
            return 0;
        },
        (ClientData) &layers);
    if (!TTMaskIsZero(&layers)) {
        TxPrintf("Selected mask layers:\n");
        for (TileType t = 0; t < DBNumTypes; t++)
            if (TTMaskHasType(&layers, t)) TxPrintf("    %s\n", cmdTypeName(t));
    }

    std::vector<cmdWhatLabel> labels;
    SelEnumLabels(
        &DBAllTypeBits, false, nullptr,
        [](Label *lab, CellDef *def, Transform *, ClientData cd) -> int {
            auto *out = (std::vector<cmdWhatLabel> *) cd;
            out->push_back({lab->lab_type, lab->lab_text, def->cd_name});
            return 0;
        },
        (ClientData) &labels);
    // Sorting brings equal labels next to each other, which the counting below relies on. Types
    // run downwards within the same text and cell.
    std::sort(labels.begin(), labels.end(), [](const cmdWhatLabel &a, const cmdWhatLabel &b) {
        if (a.text != b.text) return a.text < b.text;
        if (a.cell != b.cell) return a.cell < b.cell;
        return a.type > b.type;
    });
    // Each pass takes one run of equal labels, from i up to j, and prints it once: three alike
    // give one line ending in "(3 instances)". Lines begin with their newline so that the count
    // can still be added, and the last run closes with one.
    for (size_t i = 0; i < labels.size();) {
        if (i == 0) TxPrintf("Selected label(s):");
        size_t j = i + 1;
        while (j < labels.size() && labels[j].text == labels[i].text &&
               labels[j].cell == labels[i].cell && labels[j].type == labels[i].type)
            j++;
        TxPrintf("\n    \"%s\" is attached to %s in cell %s", labels[i].text.c_str(),
                 cmdTypeName(labels[i].type), labels[i].cell.c_str());
        if (j - i > 1) TxPrintf(" (%i instances)", (int) (j - i));
        i = j;
        if (i == labels.size()) TxPrintf("\n");
    }

    // Reached through the client data, as the callback captures nothing. The heading is thus
    // printed before the first cell, and not at all when no cell is selected.
    bool first = true;
    SelEnumCells(
        false, nullptr, nullptr,
        [](CellUse *selected, CellUse *, Transform *, ClientData cd) -> int {
            bool *first = (bool *) cd;
            if (*first) TxPrintf("Selected subcell(s):\n");
            *first = false;
            TxPrintf("    Instance \"%s\" of cell \"%s\"\n",
                     selected->cu_id != nullptr ? selected->cu_id : "",
                     selected->cu_def->cd_name);
            return 0;
        },
        (ClientData) &first);
}
