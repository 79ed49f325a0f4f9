// commands: labels and navigation: label, findlabel, goto and layers.

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

void CmdLabelProc(const char *text, int position, TileType type)
{
    Rect box;
    if (!DBWGetEditBox(&box)) return;
    if (text == nullptr || text[0] == '\0') {
        TxError("Can't have null label name.\n");
        return;
    }
    if (CmdIllegalChars(text, " /", "Label name")) return;
    CellDef *def = EditCellUse->cu_def;
    DBEraseLabelsMatching(def, &box, position, -1, text);
    int used = DBPutLabel(def, &box, position, text, type < 0 ? TT_SPACE : type);
    DBFixLabelTypes(def, &box);
    DBRecomputeCellBbox(def);
    DBWLabelChanged(def, const_cast<char *>(text), &box, used, -1);
}

void CmdLabel(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc < 2 || cmd->tx_argc > 4) {
        TxError("Usage: %s text [direction [layer]]\n", cmd->tx_argv[0]);
        return;
    }
    TileType type = -1;
    if (cmd->tx_argc == 4) {
        type = DBTypeFind(cmd->tx_argv[3]);
        if (type < 0) {
            TxError("Unknown layer: %s\n", cmd->tx_argv[3]);
            return;
        }
    }
    if (cmd->tx_argc == 2) {
        CmdLabelProc(cmd->tx_argv[1], -1, type);
        return;
    }
    int pos = GeoNameToPos(cmd->tx_argv[2], false, true);
    if (pos < 0) return;
    // A direction on the screen, turned into the edit cell's orientation.
    pos = GeoTransPos(&RootToEditTransform, pos);
    CmdLabelProc(cmd->tx_argv[1], pos, type);
}

// ---- findlabel ----

static int cmdFoundLabelFunc(Rect *rect, const char *, Label *, ClientData cd)
{
    *(Rect *) cd = *rect;
    return 1;
}

// The box on a rectangle of a root: lower-left first, then upper-right.
static void cmdBoxOn(CellDef *root, const Rect *r)
{
    Point ll = r->r_ll, ur = r->r_ur;
    DBWMoveBox(DBW_LOWER_LEFT, &ll, false, root);
    DBWMoveBoxCorner(DBW_UPPER_RIGHT, &ur, false, root);
}

void CmdFindLabel(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc != 2) {
        TxError("Usage: findlabel label_name\n");
        return;
    }
    if (w == nullptr || w->w_client != DBWclientID || w->w_surface == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }
    CellDef *boxRoot;
    if (!DBWGetBox(&boxRoot, nullptr)) {
        TxError("Put the box in a window first.\n");
        return;
    }
    if (boxRoot != ((CellUse *) w->w_surface)->cu_def) {
        TxError("The box is not in the same coordinate %s", "system as the window.\n");
        return;
    }
    Rect r;
    if (EditCellUse == nullptr ||
        !DBSrLabelByName(EditCellUse, cmd->tx_argv[1], cmdFoundLabelFunc, (ClientData) &r)) {
        TxError("Couldn't find label %s\n", cmd->tx_argv[1]);
        return;
    }
    if (r.r_xbot == r.r_xtop) r.r_xtop = r.r_xbot + 1;
    if (r.r_ybot == r.r_ytop) r.r_ytop = r.r_ybot + 1;
    cmdBoxOn(EditCellUse->cu_def, &r);
}

// ---- goto ----

// A node named by position, plane_x_y: TRUE with the plane and the point.
static bool cmdNodeByPosition(const std::string &name, int *plane, Point *p)
{
    long v[3];
    const char *s = name.c_str();
    for (int i = 0; i < 3; i++) {
        char *end;
        if (*s == '\0' || *s == '+' || *s == '-' || *s == ' ') return false;
        v[i] = strtol(s, &end, 10);
        if (end == s) return false;
        if (i < 2 ? *end != '_' : *end != '\0') return false;
        s = end + 1;
    }
    if (v[0] < 0 || v[0] >= DBNumPlanes || v[1] > 0x7ffffff || v[2] > 0x7ffffff) return false;
    *plane = (int) v[0];
    auto decode = [](long n) { return (int) (n % 2 == 0 ? n / 2 : -(n / 2)); };
    p->p_x = decode(v[1]);
    p->p_y = decode(v[2]);
    return true;
}

void CmdGoto(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Put the cursor in a layout window\n");
        return;
    }
    if (cmd->tx_argc != 2) {
        TxError("usage: goto nodename\n");
        return;
    }
    CellUse *cur = (CellUse *) w->w_surface;
    CellDef *root = cur->cu_def;
    Transform acc = GeoIdentityTransform;
    std::string node = cmd->tx_argv[1];
    size_t start = 0, slash;
    while ((slash = node.find('/', start)) != std::string::npos) {
        std::string id = node.substr(start, slash - start);
        HierContext scx;
        DBResolveUsePath(id.c_str(), cur, &scx);
        if (scx.scx_use == nullptr || id.empty()) {
            TxError("Couldn't find use %s\n", id.c_str());
            return;
        }
        GeoTransTrans(&scx.scx_trans, &acc, &acc);
        cur = scx.scx_use;
        start = slash + 1;
    }
    std::string last = node.substr(start);

    Rect area;
    int plane;
    Point p;
    if (cmdNodeByPosition(last, &plane, &p) && DBPlaneLongNameTbl[plane] != nullptr) {
        area = Rect{p, p};
        TxPrintf("node %s is on the plane \"%s\"\n", last.c_str(), DBPlaneLongNameTbl[plane]);
    } else {
        Label *lab;
        for (lab = cur->cu_def->cd_labels; lab != nullptr; lab = lab->lab_next)
            if (strcmp(lab->lab_text, last.c_str()) == 0) break;
        if (lab == nullptr) {
            TxError("Couldn't find label %s\n", last.c_str());
            return;
        }
        area = lab->lab_rect;
    }
    Rect r;
    GeoTransRect(&acc, &area, &r);
    cmdBoxOn(root, &r);
}

// ---- layers ----

void CmdLayers(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 1) {
        TxError("Usage: %s\n", cmd->tx_argv[0]);
        return;
    }
    DBPrintLayerNames();
}
