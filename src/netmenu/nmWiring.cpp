// The netlist against the edit cell's paint: rip-up, a net extracted from
// the paint under the box, and the net traces that verify, cull and
// measure are built on.  Connectivity follows the technology's connect
// table; terminals are labels found by hierarchical name.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "netmenu/nmInt.h"

#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "graphics/graphics.h"
#include "select/select.h"
#include "signals/signals.h"
#include "textio/textio.h"

static NMRouterTypes nmRouterTypes = {TT_SPACE, TT_SPACE, TT_SPACE};

void NMSetRouterTypes(const NMRouterTypes *types)
{
    nmRouterTypes = types != nullptr ? *types : NMRouterTypes{TT_SPACE, TT_SPACE, TT_SPACE};
}

// ---- connected tiles ----

struct nmPiece {
    Tile *tile;
    Rect rect;
    TileType type;
};

static int nmCollectTileFunc(Tile *tile, ClientData cdata)
{
    nmPiece p;
    p.tile = tile;
    TiToRect(tile, &p.rect);
    p.type = TiGetType(tile);
    ((std::vector<nmPiece> *) cdata)->push_back(p);
    return 0;
}

// The tiles of the edit cell connected to material of the mask in area.
// Collected first, so that what is done with them never runs inside the
// walk (which marks the tiles as it goes).
static std::vector<nmPiece> nmConnected(const Rect &area, const TileTypeBitMask *mask)
{
    std::vector<nmPiece> pieces;
    DBSrConnectedTiles(EditCellUse->cu_def, &area, mask, DBConnectTbl, &TiPlaneRect,
                       nmCollectTileFunc, (ClientData) &pieces);
    return pieces;
}

// Erases one connected piece: its paint and the labels of its type on it.
static void nmErasePiece(CellDef *def, const nmPiece &p)
{
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, p.type);
    DBEraseRect(def, &p.rect, p.type);
    DBEraseLabelsInArea(def, &p.rect, &mask);
}

// ---- rip-up ----

void NMRipup()
{
    Rect area;
    if (EditCellUse == nullptr || !DBWGetEditBox(&area))
        return;
    CellDef *def = EditCellUse->cu_def;
    for (nmPiece &p : nmConnected(nmGrow(area, 1), &nmLayerTypes)) {
        nmErasePiece(def, p);
        DRCQueueCheck(def, TT_CHECKPAINT, &p.rect);
        DBWAreaChanged(def, &p.rect, -1, nullptr);
    }
    DBRecomputeCellBbox(def);
}

void NMRipupList()
{
    if (EditCellUse == nullptr)
        return;
    CellDef *def = EditCellUse->cu_def;
    // Every label first: erasing takes labels of the edit cell away.
    std::vector<nmLabelRect> labels;
    for (std::vector<char *> &net : nmCollectNets())
        for (char *t : net)
            for (const nmLabelRect &l : nmTermLabels(t))
                labels.push_back(l);
    Rect changed = {{0, 0}, {0, 0}};
    for (const nmLabelRect &l : labels) {
        for (nmPiece &p : nmConnected(nmGrow(l.rect, 1), nmLabelConnects(l.type))) {
            nmErasePiece(def, p);
            GeoInclude(&p.rect, &changed);
        }
    }
    DBRecomputeCellBbox(def);
    if (changed.r_xbot < changed.r_xtop) {
        DBWAreaChanged(def, &changed, -1, nullptr);
        DRCQueueCheck(def, TT_CHECKPAINT, &changed);
    }
}

// ---- labels on the connected paint ----

#define NM_NAME_SIZE 200

// The labels below the edit cell's use touching the piece (grown by one)
// of the types its type connects to, each with its full name and its
// rectangle in edit-cell coordinates.
struct nmFoundLabel {
    std::string name;
    Rect rect;
};

static int nmPieceLabelFunc(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cdata)
{
    nmFoundLabel f;
    f.name = std::string(tpath->tp_first) + lab->lab_text;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &f.rect);
    ((std::vector<nmFoundLabel> *) cdata)->push_back(f);
    return 0;
}

static std::vector<nmFoundLabel> nmPieceLabels(const nmPiece &p)
{
    std::vector<nmFoundLabel> found;
    char buf[NM_NAME_SIZE + 1];
    buf[0] = '\0';
    TerminalPath tpath = {buf, buf, buf + NM_NAME_SIZE};
    HierContext scx = nmEditContext(nmGrow(p.rect, 1));
    DBTreeSrLabels(&scx, &DBConnectTbl[p.type], 0, &tpath, nmPieceLabelFunc,
                   (ClientData) &found);
    return found;
}

// ---- extracting a net ----

static int nmNoTermsFunc(HierContext *scx, ClientData)
{
    TxError("Cell id %s touches net but has no terminals.\n", scx->scx_use->cu_id);
    return 2;
}

void NMExtract()
{
    Rect area;
    if (EditCellUse == nullptr || !DBWGetEditBox(&area))
        return;
    std::string net;        // the stored name of a terminal of the new net
    bool stop = false;
    for (nmPiece &p : nmConnected(nmGrow(area, 1), &nmLayerTypes)) {
        bool sawTerminal = false;
        for (nmFoundLabel &f : nmPieceLabels(p)) {
            if (strchr(f.name.c_str(), '/') == nullptr)
                continue;
            sawTerminal = true;
            if (NMTermInList(f.name.c_str()) != nullptr) {
                if (net.empty() || !nmTermInNet(f.name.c_str(), net.c_str()))
                    TxError("Warning: %s was already in a net (I left it there).\n",
                            f.name.c_str());
                continue;
            }
            char *handle = NMAddTerm(f.name.c_str(), net.empty() ? f.name.c_str() : net.c_str());
            if (handle == nullptr) {
                TxError("No current netlist!  Please select one and retry.\n");
                stop = true;
                break;
            }
            if (net.empty())
                net = handle;
        }
        if (stop)
            break;
        if (!sawTerminal) {
            HierContext scx = nmEditContext(nmGrow(p.rect, 1));
            DBSrUsesInArea(&scx, nmNoTermsFunc, nullptr);
        }
    }
    if (net.empty()) {
        TxError("There aren't any terminals connected");
        TxError(" to paint under the box\n");
        TxError("(except those, if any, already in other nets).\n");
    }
    NMSelectNet(net.empty() ? nullptr : net.c_str());
}

// ---- net traces ----

namespace {

struct nmFoundTerm {
    char *name;         // stored name
    Rect rect;          // the label in root coordinates
};

// What one trace found; shared by verify, cull and measure.
std::vector<nmFoundTerm> nmFoundTerms;
std::vector<std::string> nmOtherLabels;
std::unordered_set<Tile *> nmSeenTiles;

typedef void (*nmTileProc)(const nmPiece &p, ClientData cdata);

bool nmFoundAlready(const char *name, const Rect &rect)
{
    for (const nmFoundTerm &f : nmFoundTerms)
        if (strcmp(f.name, name) == 0 && f.rect.r_ll.p_x == rect.r_ll.p_x
            && f.rect.r_ll.p_y == rect.r_ll.p_y && f.rect.r_ur.p_x == rect.r_ur.p_x
            && f.rect.r_ur.p_y == rect.r_ur.p_y)
            return true;
    return false;
}

// One level of the trace: a terminal whose labels are being followed.
struct nmTraceFrame {
    std::string term;
    std::vector<nmLabelRect> labels;
    size_t nextLabel = 0;
    std::vector<nmPiece> pieces;
    size_t nextPiece = 0;
    std::vector<nmFoundLabel> found;
    size_t nextFound = 0;
};

// Follows the material connected to every label of term; each netlist
// terminal found on it is traced in turn, before the rest of what the
// finding trace has still to look at.  Kept on a stack of its own, so that
// a net of many terminals cannot exhaust the program's stack.  FALSE when
// an interrupt stopped it before it was complete.
bool nmTrace(const char *term, nmTileProc proc, ClientData cdata)
{
    std::vector<nmTraceFrame> stack(1);
    stack.back().term = term;
    stack.back().labels = nmTermLabels(term);
    while (!stack.empty() && !SigInterruptPending) {
        nmTraceFrame &fr = stack.back();
        if (fr.nextFound < fr.found.size()) {
            nmFoundLabel &f = fr.found[fr.nextFound++];
            char *stored = NMTermInList(f.name.c_str());
            if (stored == nullptr) {
                nmOtherLabels.push_back(f.name);
                continue;
            }
            Rect root;
            GeoTransRect(&EditToRootTransform, &f.rect, &root);
            nmFoundTerms.push_back(nmFoundTerm{stored, root});
            nmTraceFrame next;
            next.term = stored;
            next.labels = nmTermLabels(stored);
            stack.push_back(std::move(next));
            continue;
        }
        if (fr.nextPiece < fr.pieces.size()) {
            nmPiece &p = fr.pieces[fr.nextPiece++];
            if (proc != nullptr)
                (*proc)(p, cdata);
            fr.found = nmPieceLabels(p);
            fr.nextFound = 0;
            continue;
        }
        if (fr.nextLabel < fr.labels.size()) {
            nmLabelRect &l = fr.labels[fr.nextLabel++];
            Rect root;
            GeoTransRect(&EditToRootTransform, &l.rect, &root);
            if (nmFoundAlready(fr.term.c_str(), root))
                continue;
            fr.pieces = nmConnected(nmGrow(l.rect, 1), nmLabelConnects(l.type));
            fr.nextPiece = 0;
            continue;
        }
        stack.pop_back();
    }
    return !SigInterruptPending;
}

// Takes every found entry of the terminal away; FALSE when there was none.
bool nmClearFound(const char *term)
{
    bool any = false;
    for (size_t i = 0; i < nmFoundTerms.size();) {
        if (strcmp(nmFoundTerms[i].name, term) == 0) {
            nmFoundTerms.erase(nmFoundTerms.begin() + (long) i);
            any = true;
        } else {
            i++;
        }
    }
    return any;
}

// A short found by a trace from term: reported and left as feedback.
void nmReportShort(const char *term)
{
    const nmFoundTerm &f = nmFoundTerms.front();
    TxPrintf("Net \"%s\" shorted to net \"%s\".\n", term, f.name);
    char text[200];
    snprintf(text, sizeof text, "Net \"%.80s\" shorted to net \"%.80s\".\n", term, f.name);
    Rect r = nmGrow(f.rect, 1);
    DBWFeedbackAdd(&r, text, EditRootDef, 1, GR_STYLE_PALE);
}

// The end of verify and cull: what the traces collected goes, and the count
// is reported.
void nmEndChecks(int count, const char *none, const char *one, const char *many)
{
    nmOtherLabels.clear();
    nmFoundTerms.clear();
    if (count == 0)
        TxPrintf("%s", none);
    else if (count == 1)
        TxPrintf("%s", one);
    else
        TxPrintf(many, count);
}

} // namespace

// ---- verify and cull ----

void NMVerify()
{
    if (EditCellUse == nullptr)
        return;
    int errors = 0;
    for (std::vector<char *> &net : nmCollectNets()) {
        if (SigInterruptPending)
            break;
        for (char *term : net) {
            nmFoundTerms.clear();
            nmOtherLabels.clear();
            if (!nmTrace(term, nullptr, nullptr))
                break;
            if (nmFoundTerms.empty()) {
                TxPrintf("Terminal \"%s\" not found\n", term);
                continue;
            }
            bool incomplete = false;
            for (char *m : nmNetTerms(term)) {
                if (nmClearFound(m))
                    continue;
                incomplete = true;
                TxPrintf("Terminal \"%s\" not connected.\n", m);
                std::vector<nmLabelRect> labels = nmTermLabels(m);
                if (labels.empty())
                    continue;
                char text[200];
                snprintf(text, sizeof text, "Net of \"%.100s\" isn't fully connected.", m);
                Rect r = nmGrow(labels.front().rect, 1);
                DBWFeedbackAdd(&r, text, EditCellUse->cu_def, 1, GR_STYLE_PALE);
                errors++;
            }
            if (!nmFoundTerms.empty()) {
                nmReportShort(term);
                errors++;
            }
            if (incomplete && !nmOtherLabels.empty()) {
                TxPrintf("Error found on net of %s:\n", term);
                TxPrintf("Additional electrically connected labels:\n");
                for (const std::string &s : nmOtherLabels)
                    TxPrintf("\t%s\n", s.c_str());
            }
            break;
        }
    }
    nmEndChecks(errors, "No wiring errors found.\n",
                "One feedback area generated (you're getting close!).\n",
                "%d feedback areas generated.\n");
}

void NMCull()
{
    if (EditCellUse == nullptr)
        return;
    int deleted = 0;
    for (std::vector<char *> &net : nmCollectNets()) {
        char *term = net.front();
        nmFoundTerms.clear();
        nmOtherLabels.clear();
        // An interrupted trace may have missed a short: the net stays.
        if (!nmTrace(term, nullptr, nullptr))
            break;
        bool incomplete = false;
        for (char *m : nmNetTerms(term))
            if (!nmClearFound(m))
                incomplete = true;
        if (incomplete)
            continue;
        if (!nmFoundTerms.empty()) {
            nmReportShort(term);
            continue;
        }
        NMDeleteNet(term);
        deleted++;
    }
    nmEndChecks(deleted, "No fully-wired nets found.\n",
                "One fully-wired net deleted from the netlist.\n",
                "%d fully-wired nets deleted from the netlist.\n");
}

// ---- measuring ----

namespace {

struct nmTotals {
    long long metal = 0, poly = 0, vias = 0;
};

void nmCount(nmTotals *t, TileType type, const Rect &r)
{
    if (type == TT_SPACE)
        return;
    long long area = (long long) (r.r_xtop - r.r_xbot) * (r.r_ytop - r.r_ybot);
    if (type == nmRouterTypes.layer1)
        t->metal += area;
    else if (type == nmRouterTypes.layer2)
        t->poly += area;
    else if (type == nmRouterTypes.contact)
        t->vias += 1;
}

int nmMeasureSelFunc(Rect *rect, TileType type, ClientData cdata)
{
    nmCount((nmTotals *) cdata, type, *rect);
    return 0;
}

void nmMeasureTile(const nmPiece &p, ClientData cdata)
{
    if (!nmSeenTiles.insert(p.tile).second)
        return;
    nmCount((nmTotals *) cdata, p.type, p.rect);
}

// The wire lengths of the totals: areas over the widths.
void nmLengths(const nmTotals &t, long long *total, long long *metal, long long *poly)
{
    const DBWRouterWidths *w = DBWGetRouterWidths();
    *metal = w->layer1Width > 0 ? t.metal / w->layer1Width : 0;
    *poly = w->layer2Width > 0 ? t.poly / w->layer2Width : 0;
    *total = *metal + *poly + t.vias * w->contactWidth;
}

void nmPrintTotals(const nmTotals &t)
{
    long long total, metal, poly;
    nmLengths(t, &total, &metal, &poly);
    TxPrintf("Total: %lld;  Metal: %lld;  Poly: %lld;  Vias: %lld\n", total, metal, poly, t.vias);
}

} // namespace

void NMMeasureSelection()
{
    nmTotals t;
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    for (TileType type : {nmRouterTypes.layer1, nmRouterTypes.layer2, nmRouterTypes.contact})
        if (type != TT_SPACE)
            TTMaskSetType(&mask, type);
    if (!TTMaskIsZero(&mask))
        SelEnumPaint(&mask, true, nullptr, nmMeasureSelFunc, (ClientData) &t);
    nmPrintTotals(t);
}

void NMMeasureAll(FILE *log)
{
    nmTotals sum;
    if (EditCellUse != nullptr) {
        for (std::vector<char *> &net : nmCollectNets()) {
            nmTotals t;
            nmFoundTerms.clear();
            nmSeenTiles.clear();
            if (!nmTrace(net.front(), nmMeasureTile, (ClientData) &t))
                break;
            sum.metal += t.metal;
            sum.poly += t.poly;
            sum.vias += t.vias;
            if (log != nullptr) {
                long long total, metal, poly;
                nmLengths(t, &total, &metal, &poly);
                fprintf(log, "Net %s total: %lld;  Metal: %lld;  Poly: %lld;  Vias: %lld\n",
                        net.front(), total, metal, poly, t.vias);
            }
        }
    }
    nmFoundTerms.clear();
    nmOtherLabels.clear();
    nmSeenTiles.clear();
    nmPrintTotals(sum);
}
