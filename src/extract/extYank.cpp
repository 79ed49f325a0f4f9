// Yank buffers: recycled scratch cells holding the flattened view of one
// subcell use or array element inside an interaction area, with its name
// labels given their hierarchical paths.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "commands/commands.h"
#include "extract/extInt.h"
#include "utils/utils.h"

// Fills scratch cells with flattened paint and labels and recycles the cells. ExtTreeBufferGet
// hands out a buffer, extYankArea or extYankLabels copies into a cell, and ExtTreeBufferFree
// empties the buffer and puts it at the head of extTreeBufferFreeList. Buffers are not returned to
// the heap here, so extTreeBufferCount counts the cells made, not those in use.
static ExtTreeBuffer *extTreeBufferFreeList = nullptr;
int extTreeBufferCount = 0;

ExtTreeBuffer *ExtTreeBufferGet()
{
    ExtTreeBuffer *b = extTreeBufferFreeList;
    if (b != nullptr) {
        extTreeBufferFreeList = b->next;
    } else {
        b = (ExtTreeBuffer *)callocZamix(sizeof(ExtTreeBuffer));
        char name[64];
        snprintf(name, sizeof name, "__EXTTREE%d__", extTreeBufferCount++);
        CellDef *def;
        DBNewYank(name, &b->use, &def);
    }
    b->next = nullptr;
    b->realDef = nullptr;
    b->regions = nullptr;
    // ExtTreeBufferFree tests the same flag before freeing this table, so EXT_DOCOUPLING must not
    // change while a buffer is out.
    if (ExtOptions & EXT_DOCOUPLING)
        HashInit(&b->coupling, 32, HT_TWOWORDKEYS);
    return b;
}

void ExtTreeBufferFree(ExtTreeBuffer *b)
{
    if (ExtOptions & EXT_DOCOUPLING)
        extFreeCapTable(&b->coupling);
    if (b->regions != nullptr)
        ExtFreeRegionList((ExtRegion *)b->regions);
    b->regions = nullptr;
    // The cell must go back empty, because ExtTreeBufferGet hands it out again without clearing
    // it.
    extFreeLabels(b->use->cu_def);
    DBDefClearAll(b->use->cu_def);
    b->next = extTreeBufferFreeList;
    extTreeBufferFreeList = b;
}

static Label *extNewLabel(const Rect *r, int just, TileType type, const char *prefix,
                          const char *text)
{
    size_t n = strlen(prefix) + strlen(text);
    // The text lies in the label's own block: prefix "a/" and text "in" give n = 4, so five bytes
    // from lab_text on, the last for the NUL.
    size_t size = std::max(sizeof(Label), offsetof(Label, lab_text) + n + 1);
    Label *lab = (Label *)mallocZamix(size);
    lab->lab_type = type;
    lab->lab_rect = *r;
    lab->lab_just = just;
    lab->lab_next = nullptr;
    strcpy(lab->lab_text, prefix);
    strcat(lab->lab_text, text);
    return lab;
}

Label *extMakeLabel(const Rect *r, int just, TileType type, const char *prefix, const char *text)
{
    return extNewLabel(r, just, type, prefix, text);
}

static void extPrependLabel(CellDef *def, Label *lab)
{
    lab->lab_next = def->cd_labels;
    def->cd_labels = lab;
    if (def->cd_lastLabel == nullptr)
        def->cd_lastLabel = lab;
}

void extAddLabelToCell(CellDef *def, Label *lab)
{
    extPrependLabel(def, lab);
}

static int extYankLabelFunc(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cd)
{
    if (lab->lab_type == TT_SPACE || !ExtLabelKind(lab->lab_text, EXT_LABEL_NAME))
        return 0;
    CellDef *target = (CellDef *)cd;
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    // The search goes on using this path buffer, so it is cut at tp_next only for the copy and
    // then restored.
    char saved = *tpath->tp_next;
    *tpath->tp_next = '\0';
    Label *copy = extNewLabel(&r, GeoTransPos(&scx->scx_trans, lab->lab_just), lab->lab_type,
                              tpath->tp_first, lab->lab_text);
    *tpath->tp_next = saved;
    extPrependLabel(target, copy);
    return 0;
}

int extYankArea(CellUse *use, Transform *trans, int x, int y, ClientData cd)
{
    ExtYankArgs *ya = (ExtYankArgs *)cd;
    HierContext scx;
    Transform inv;
    // ya->area is in the parent's coordinates; the inverse transform takes it into the child's,
    // and scx_trans brings the results back.
    GeoInvertTrans(trans, &inv);
    GeoTransRect(&inv, ya->area, &scx.scx_area);
    GeoClip(&scx.scx_area, &use->cu_def->cd_bbox);
    scx.scx_use = use;
    scx.scx_x = x;
    scx.scx_y = y;
    scx.scx_trans = *trans;
    DBCellCopyAllPaint(&scx, &DBAllButSpaceBits, 0, ya->target);

    char buf[4096];
    TerminalPath tp;
    tp.tp_first = tp.tp_next = buf;
    tp.tp_last = buf + 4094;
    buf[0] = '\0';
    // With a prefix the path starts as the use's id and a slash, and tp_next marks its end. The
    // limit of 4093 leaves room for the slash.
    if (ya->prefix) {
        DBPrintUseId(&scx, buf, 4093);
        char *end = buf + strlen(buf);
        *end++ = '/';
        *end = '\0';
        tp.tp_next = end;
    }
    DBTreeSrLabels(&scx, &DBAllButSpaceBits, 0, &tp, extYankLabelFunc,
                   (ClientData)ya->target->cu_def);
    return 0;
}

void extYankLabels(CellDef *src, CellDef *dst)
{
    Label *first = nullptr, *last = nullptr;
    for (Label *l = src->cd_labels; l != nullptr; l = l->lab_next) {
        Label *c = extNewLabel(&l->lab_rect, l->lab_just, l->lab_type, "", l->lab_text);
        if (last == nullptr)
            first = c;
        else
            last->lab_next = c;
        last = c;
    }
    if (first == nullptr)
        return;
    // The copies keep their order and go before dst's own labels: a, b put into a cell holding c
    // gives a, b, c. The tail changes only if dst had no labels.
    last->lab_next = dst->cd_labels;
    if (dst->cd_labels == nullptr)
        dst->cd_lastLabel = last;
    dst->cd_labels = first;
}

void extFreeLabels(CellDef *def)
{
    for (Label *l = def->cd_labels; l != nullptr;) {
        Label *n = l->lab_next;
        freeZamix(l);
        l = n;
    }
    def->cd_labels = nullptr;
    def->cd_lastLabel = nullptr;
}
