// calma: the GDS-II writer.  The hierarchy under a root cell becomes one
// library: a structure per cell, each after the cells it uses, holding the
// references of its uses, one boundary per tile of every generated mask
// layer that has a GDS-II number, and its labels as texts.
//
// Structure names: a cell's name when it is legal in a stream (at most 32
// characters, each a letter, a digit, '$' or '_'; upper-cased when lower
// case is not allowed), else "XXXXX<n>" with the cell's number.  Names are
// given in the order the stream first needs them, the root's first: a
// cell whose name another cell of the stream already has is written as
// "XXXXX<n>" (then "XXXXX<n>_<k>", should that be taken too), and said so,
// so that two cells never become one.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "calma/calma.h"
#include "calma/calmaRec.h"

#include "cif/cif.h"
#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "textio/textio.h"
#include "utils/utils.h"

// The characters a name or text may hold in the stream, each as itself;
// 0 for every other.
static const unsigned char *calmaNameChars()
{
    static unsigned char table[128];
    static bool made = false;
    if (!made) {
        for (int c = 0; c < 128; c++)
            if (c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                (c >= 'a' && c <= 'z'))
                table[c] = (unsigned char)c;
        made = true;
    }
    return table;
}

// While writing, a cell's client word holds its number: 0 not met,
// positive met; the root's is -1 until it is met.
static int calmaNextNumber;
static int calmaUseScale;               // layout units to database units
static int calmaOutLayer, calmaOutType;

static inline int calmaNumber(const CellDef *def)
{
    return (int)(intptr_t)def->cd_client;
}
static inline void calmaSetNumber(CellDef *def, int n)
{
    def->cd_client = (ClientData)(intptr_t)n;
}

// The structure name given to each cell, and the names taken.
static std::unordered_map<const CellDef *, std::string> calmaCellNames;
static std::unordered_set<std::string> calmaNamesTaken;

// ---- records ----

static void calmaPutI2(int v, FILE *f)
{
    putc((v >> 8) & 0xff, f);
    putc(v & 0xff, f);
}

static void calmaPutI4(int v, FILE *f)
{
    unsigned u = (unsigned)v;
    putc((u >> 24) & 0xff, f);
    putc((u >> 16) & 0xff, f);
    putc((u >> 8) & 0xff, f);
    putc(u & 0xff, f);
}

static void calmaHeader(int length, int rtype, int dtype, FILE *f)
{
    calmaPutI2(length, f);
    putc(rtype, f);
    putc(dtype, f);
}

static void calmaNoData(int rtype, FILE *f)
{
    calmaHeader(CALMA_HEADERLENGTH, rtype, CALMA_NODATA, f);
}

static void calmaI2Record(int rtype, int v, FILE *f)
{
    calmaHeader(CALMA_HEADERLENGTH + 2, rtype, CALMA_I2, f);
    calmaPutI2(v, f);
}

// A coordinate in database units, held to what four bytes hold.
static int calmaCoord(long long v)
{
    return (int)std::clamp(v, -0x7fffffffLL, 0x7fffffffLL);
}

static void calmaXY(const long long *xy, int points, FILE *f)
{
    calmaHeader(CALMA_HEADERLENGTH + 8 * points, CALMA_XY, CALMA_I4, f);
    for (int i = 0; i < 2 * points; i++) calmaPutI4(calmaCoord(xy[i]), f);
}

static void calmaWriteR8(const unsigned char bytes[8], FILE *f)
{
    fwrite(bytes, 1, 8, f);
}

static void calmaWriteDate(time_t t, FILE *f)
{
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr) tm = {};
    calmaPutI2(tm.tm_year, f);
    calmaPutI2(tm.tm_mon + 1, f);
    calmaPutI2(tm.tm_mday, f);
    calmaPutI2(tm.tm_hour, f);
    calmaPutI2(tm.tm_min, f);
    calmaPutI2(tm.tm_sec, f);
}

static void calmaDates(int rtype, time_t first, FILE *f)
{
    calmaHeader(CALMA_HEADERLENGTH + 24, rtype, CALMA_I2, f);
    calmaWriteDate(first, f);
    calmaWriteDate(time(nullptr), f);
}

// A string record: at most 32 characters, an even count (a NUL fills),
// every character the stream cannot hold written as 'X'.
static void calmaWriteString(int rtype, const char *text, FILE *f)
{
    const unsigned char *chars = calmaNameChars();
    int length = (int)strlen(text);
    int n = length % 2 != 0 ? length + 1 : length;
    if (n > 32) n = 32;
    calmaHeader(CALMA_HEADERLENGTH + n, rtype, CALMA_ASCII, f);
    for (int i = 0; i < n; i++) {
        unsigned char c = i < length ? (unsigned char)text[i] : 0;
        if (c != 0) c = c >= 0x80 || chars[c] == 0 ? 'X' : chars[c];
        if (!CalmaAllowLower && c >= 'a' && c <= 'z') c = (unsigned char)(c - 'a' + 'A');
        putc(c, f);
    }
}

// ---- names ----

static bool calmaLegalName(const char *name)
{
    const unsigned char *chars = calmaNameChars();
    size_t n = strlen(name);
    if (n == 0 || n > 32) return false;
    for (const unsigned char *p = (const unsigned char *)name; *p != '\0'; p++)
        if (*p >= 0x80 || chars[*p] == 0) return false;
    return true;
}

static const std::string &calmaStreamName(const CellDef *def)
{
    auto found = calmaCellNames.find(def);
    if (found != calmaCellNames.end()) return found->second;
    std::string name;
    std::string replacement = "XXXXX" + std::to_string(std::abs(calmaNumber(def)));
    if (calmaLegalName(def->cd_name)) {
        name = def->cd_name;
        if (!CalmaAllowLower)
            for (char &c : name)
                if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    } else {
        name = replacement;
    }
    if (calmaNamesTaken.count(name) != 0) {
        std::string wanted = name;
        name = replacement;
        for (int k = 1; calmaNamesTaken.count(name) != 0; k++)
            name = replacement + "_" + std::to_string(k);
        TxError("Cell %s would have the stream name %s of another cell; it is written as %s.\n",
                def->cd_name, wanted.c_str(), name.c_str());
    }
    calmaNamesTaken.insert(name);
    return calmaCellNames[def] = name;
}

static void calmaWriteStructName(int rtype, const CellDef *def, FILE *f)
{
    calmaWriteString(rtype, calmaStreamName(def).c_str(), f);
}

// ---- the library ----

static void calmaWriteHeader(CellDef *root, FILE *f)
{
    // 0.001 user units to the database unit, and 1e-9 meters.
    static const unsigned char userUnit[8] = {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF};
    static const unsigned char meters[8] = {0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x53};
    calmaI2Record(CALMA_HEADER, 3, f);
    calmaDates(CALMA_BGNLIB, root->cd_timestamp, f);
    calmaWriteStructName(CALMA_LIBNAME, root, f);
    calmaHeader(CALMA_HEADERLENGTH + 16, CALMA_UNITS, CALMA_R8, f);
    calmaWriteR8(userUnit, f);
    calmaWriteR8(meters, f);
}

static int calmaWriteUseFunc(CellUse *use, ClientData cdata)
{
    FILE *f = (FILE *)cdata;
    const Transform &t = use->cu_transform;
    const ArrayInfo &ar = use->cu_array;
    int a = t.t_a, b = t.t_b, c = t.t_c, d = t.t_d, e = t.t_e, ff = t.t_f;
    int nx = std::abs(ar.ar_xhi - ar.ar_xlo), ny = std::abs(ar.ar_yhi - ar.ar_ylo);

    // GDS-II reflects about the x axis first, then turns counter-clockwise.
    int angle = a == -1 ? 180 : 0;
    bool mirrored;
    if (a == e && (a != 0 || b != d)) {
        mirrored = false;
        if (a == 0) angle = b == -1 ? 90 : 270;
    } else {
        mirrored = true;
        if (a == 0) angle = b == 1 ? 90 : 270;
    }
    static const unsigned char angles[3][8] = {
        {0x42, 0x5A, 0, 0, 0, 0, 0, 0},     // 90
        {0x42, 0xB4, 0, 0, 0, 0, 0, 0},     // 180
        {0x43, 0x10, 0xE0, 0, 0, 0, 0, 0},  // 270
    };
    long long s = calmaUseScale;
    auto reference = [&](int rtype) {
        calmaNoData(rtype, f);
        calmaWriteStructName(CALMA_SNAME, use->cu_def, f);
        calmaHeader(CALMA_HEADERLENGTH + 2, CALMA_STRANS, CALMA_BITARRAY, f);
        calmaPutI2(mirrored ? CALMA_STRANS_UPSIDEDOWN : 0, f);
        if (angle != 0) {
            calmaHeader(CALMA_HEADERLENGTH + 8, CALMA_ANGLE, CALMA_R8, f);
            calmaWriteR8(angles[angle / 90 - 1], f);
        }
    };
    if (!CalmaExpandArrays) {
        bool array = nx > 0 || ny > 0;
        reference(array ? CALMA_AREF : CALMA_SREF);
        if (array) {
            calmaHeader(CALMA_HEADERLENGTH + 4, CALMA_COLROW, CALMA_I2, f);
            calmaPutI2(nx + 1, f);
            calmaPutI2(ny + 1, f);
            long long cols = (long long)ar.ar_xsep * (nx + 1), rows = (long long)ar.ar_ysep * (ny + 1);
            long long xy[6] = {c * s, ff * s, (a * cols + c) * s, (d * cols + ff) * s,
                               (b * rows + c) * s, (e * rows + ff) * s};
            calmaXY(xy, 3, f);
        } else {
            long long xy[2] = {c * s, ff * s};
            calmaXY(xy, 1, f);
        }
        calmaNoData(CALMA_ENDEL, f);
        return 0;
    }
    for (int i = 0; i <= nx; i++) {
        for (int j = 0; j <= ny; j++) {
            reference(CALMA_SREF);
            long long x = (long long)a * ar.ar_xsep * i + (long long)b * ar.ar_ysep * j + c;
            long long y = (long long)d * ar.ar_xsep * i + (long long)e * ar.ar_ysep * j + ff;
            long long xy[2] = {x * s, y * s};
            calmaXY(xy, 1, f);
            calmaNoData(CALMA_ENDEL, f);
        }
    }
    return 0;
}

static int calmaWriteBoundaryFunc(Tile *tile, ClientData cdata)
{
    FILE *f = (FILE *)cdata;
    Rect r;
    TiToRect(tile, &r);
    long long x1 = r.r_xbot * 10LL, y1 = r.r_ybot * 10LL, x2 = r.r_xtop * 10LL, y2 = r.r_ytop * 10LL;
    calmaNoData(CALMA_BOUNDARY, f);
    calmaI2Record(CALMA_LAYER, calmaOutLayer, f);
    calmaI2Record(CALMA_DATATYPE, calmaOutType, f);
    long long xy[10] = {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1};
    calmaXY(xy, 5, f);
    calmaNoData(CALMA_ENDEL, f);
    return 0;
}

static bool calmaHasNumber(const CIFLayer *layer)
{
    return layer->cl_calmaLayer >= 0 && layer->cl_calmaLayer <= 200;
}

static void calmaWriteLabel(const Label *lab, int layer, FILE *f)
{
    CIFStyle *style = CIFCurStyle;
    if (layer < 0 || layer >= style->cs_nLayers || !calmaHasNumber(style->cs_layers[layer])) return;
    const CIFLayer *l = style->cs_layers[layer];
    const Rect &r = lab->lab_rect;
    calmaNoData(CALMA_TEXT, f);
    calmaI2Record(CALMA_LAYER, l->cl_calmaLayer, f);
    calmaI2Record(CALMA_TEXTTYPE, l->cl_calmaType, f);
    long long xy[2] = {((long long)r.r_xbot + r.r_xtop) * calmaUseScale / 2,
                       ((long long)r.r_ybot + r.r_ytop) * calmaUseScale / 2};
    calmaXY(xy, 1, f);
    calmaWriteString(CALMA_STRING, lab->lab_text, f);
    calmaNoData(CALMA_ENDEL, f);
}

static void calmaOutFunc(CellDef *def, FILE *f)
{
    CIFStyle *style = CIFCurStyle;
    calmaDates(CALMA_BGNSTR, def->cd_timestamp, f);
    calmaWriteStructName(CALMA_STRNAME, def, f);
    calmaUseScale = style->cs_scaleFactor * 10;
    DBEnumUses(def, calmaWriteUseFunc, (ClientData)f);

    CIFGenCellLayers(def);
    for (int i = 0; i < style->cs_nLayers; i++) {
        CIFLayer *layer = style->cs_layers[i];
        if ((layer->cl_flags & CIF_TEMP) || !calmaHasNumber(layer) || CIFPlanes[i] == nullptr)
            continue;
        calmaOutLayer = layer->cl_calmaLayer;
        calmaOutType = layer->cl_calmaType;
        DBSrPaintArea(nullptr, CIFPlanes[i], &TiPlaneRect, &CIFSolidBits, calmaWriteBoundaryFunc,
                      (ClientData)f);
    }
    if (CalmaOutputLabels)
        for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
            calmaWriteLabel(lab,
                            (unsigned)lab->lab_type < TT_MAXTYPES ? style->cs_labelLayer[lab->lab_type]
                                                                   : -1,
                            f);
    calmaNoData(CALMA_ENDSTR, f);
}

static void calmaProcessDef(CellDef *def, FILE *f);

static int calmaWriteCellFunc(CellUse *use, ClientData cdata)
{
    calmaProcessDef(use->cu_def, (FILE *)cdata);
    return 0;
}

static void calmaProcessDef(CellDef *def, FILE *f)
{
    int number = calmaNumber(def);
    if (number >= 1) return;
    if (number == 0) number = calmaNextNumber--;
    calmaSetNumber(def, -number);
    // A cell that cannot be read is left out; references to it stay.
    if (!(def->cd_flags & CELL_AVAILABLE) && !DBCellLoad(def, nullptr, true)) return;
    DBEnumUses(def, calmaWriteCellFunc, (ClientData)f);
    calmaOutFunc(def, f);
}

static int calmaClearNumberFunc(CellDef *def, ClientData)
{
    calmaSetNumber(def, 0);
    return 0;
}

bool CalmaWriteStream(CellDef *root, FILE *f)
{
    if (CIFCurStyle == nullptr) {
        TxError("There is no CIF output style to select the layers written.\n");
        return false;
    }
    int before = DBWFeedbackCount;
    CellUse *use = DBCellCreateUse(root, nullptr);
    DBReadCellsInArea(use, &root->cd_bbox);
    DBCellDeleteUse(use);
    DBFixTimestamps();
    // Nothing is written of a hierarchy whose masks would be cut off.
    if (!CIFHierarchyFits(root)) return true;

    DBCellEnumDefs(0, calmaClearNumberFunc, nullptr);
    calmaSetNumber(root, -1);
    calmaNextNumber = -2;
    calmaCellNames.clear();
    calmaNamesTaken.clear();
    calmaWriteHeader(root, f);
    calmaProcessDef(root, f);
    calmaNoData(CALMA_ENDLIB, f);
    bool ok = ferror(f) == 0;
    calmaCellNames.clear();
    calmaNamesTaken.clear();
    if (DBWFeedbackCount > before)
        TxPrintf("%d problems occurred.  See feedback entries.\n", DBWFeedbackCount - before);
    return ok;
}

void CalmaWriteInit()
{
    static const CmdCifOutputProcs procs = {
        CIFWrite,          CIFWriteInverted,   CIFSeeLayer,    CIFSeeHierLayer, CIFPrintStats,
        CIFSetOutputStyle, CIFTechOutputScale, DRCTechRescale, CalmaWriteStream,
    };
    CmdRegisterCifOutput(&procs, nullptr);
}
