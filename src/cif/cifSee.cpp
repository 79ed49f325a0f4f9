// cif: CIF see, which shows a layer of the current output style under the
// box as feedback areas; and what the design-rule checker is given of CIF
// generation for its rules on CIF layers.

#include <cstring>
#include <string>

#include "cif/cifInt.h"

#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "graphics/graphics.h"
#include "textio/textio.h"
#include "undo/undo.h"

struct cifSeeArg {
    CellDef *root;
    const char *text;
    int scale;
};

static int cifSeeFunc(Tile *tile, ClientData cdata)
{
    cifSeeArg *arg = (cifSeeArg *)cdata;
    Rect r;
    TiToRect(tile, &r);
    DBWFeedbackAdd(&r, arg->text, arg->root, arg->scale, GR_STYLE_PALE);
    return 0;
}

// The count of new problems, then the material of every layer of mask as
// feedback.
static void cifSeeShow(CellDef *root, const char *layer, const TileTypeBitMask *mask, int before)
{
    if (DBWFeedbackCount > before)
        TxPrintf("%d problems occurred.  See feedback entries.\n", DBWFeedbackCount - before);
    std::string text = std::string("CIF layer \"") + layer + "\"";
    cifSeeArg arg = {root, text.c_str(), CIFCurStyle->cs_scaleFactor};
    for (int i = 0; i < CIFCurStyle->cs_nLayers && i < TT_MAXTYPES; i++)
        if (TTMaskHasType(mask, i) && CIFPlanes[i] != nullptr)
            DBSrPaintArea(nullptr, CIFPlanes[i], &TiPlaneRect, &CIFSolidBits, cifSeeFunc,
                          (ClientData)&arg);
}

bool CIFSeeLayer(CellDef *root, const Rect *area, const char *layer)
{
    TileTypeBitMask mask;
    if (CIFCurStyle == nullptr || !CIFNameToMask(layer, &mask)) return false;
    cifErrorDef = root;
    cifMakeCell();
    UndoDisable();
    Rect reach = cifGrow(*area, CIFCurStyle->cs_halo);
    DBDefClearAll(CIFComponentDef);
    cifFlattenCell(root, &reach, &DBAllButSpaceAndDRCBits, CIFComponentUse);
    int before = DBWFeedbackCount;
    CIFGenLayers(CIFComponentDef, area, CIFPlanes, &DBAllTypeBits, true, true);
    DBDefClearAll(CIFComponentDef);
    cifSeeShow(root, layer, &mask, before);
    cifErrorDef = nullptr;
    UndoEnable();
    return true;
}

bool CIFSeeHierLayer(CellDef *root, const Rect *area, const char *layer, bool arrays,
                     bool subcells)
{
    TileTypeBitMask mask;
    if (CIFCurStyle == nullptr || !CIFNameToMask(layer, &mask)) return false;
    cifErrorDef = root;
    CIFClearPlanes(CIFPlanes);
    int before = DBWFeedbackCount;
    if (subcells) CIFGenSubcells(root, area, CIFPlanes);
    if (arrays) CIFGenArrays(root, area, CIFPlanes);
    cifSeeShow(root, layer, &mask, before);
    cifErrorDef = nullptr;
    return true;
}

// ---- for the design-rule checker ----

static CIFStyle *cifFindStyle(const char *name)
{
    for (CIFStyle *s = CIFStyleList; s != nullptr; s = s->cs_next)
        if (s->cs_name != nullptr && strcmp(s->cs_name, name) == 0) return s;
    return nullptr;
}

static int cifLayerIndex(CIFStyle *style, const char *name)
{
    for (int i = 0; i < style->cs_nLayers && i < TT_MAXTYPES; i++)
        if (strcmp(style->cs_layers[i]->cl_name, name) == 0) return i;
    return -1;
}

static int cifNumLayers(CIFStyle *style)
{
    return style->cs_nLayers;
}

static int cifScaleFactor(CIFStyle *style)
{
    return style->cs_scaleFactor;
}

// Generation reads the current style: the checker's is current for the
// time of the call.
static Plane **cifGenForDrc(CIFStyle *style, CellDef *def, const Rect *area)
{
    CIFStyle *old = CIFCurStyle;
    CellDef *oldError = cifErrorDef;
    CIFCurStyle = style;
    cifErrorDef = nullptr;
    CIFGenLayers(def, area, CIFPlanes, &DBAllTypeBits, true, true);
    CIFCurStyle = old;
    cifErrorDef = oldError;
    return CIFPlanes;
}

void CIFInit()
{
    static const DRCCifProcs procs = {cifFindStyle, cifLayerIndex, cifNumLayers, cifScaleFactor,
                                      cifGenForDrc};
    DRCRegisterCif(&procs);
}
