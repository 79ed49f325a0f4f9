// calma: reading a GDS-II library.  Every structure defines the cell of its
// name (an existing cell of that name is emptied and refilled); its
// elements go through the current CIF input style into paint and labels,
// its references become uses placed with their transforms and arrays.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calma/calmaReadInt.h"

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

int calmaScaleMul = 1;
int calmaScaleDiv = 1;
int calmaStairPaths = 0;

// Names of the structures defined so far in this file, and the unmapped
// layer and datatype pairs reported in the current structure.
static HashTable calmaStructNames;
static HashTable calmaBadLayers;

int calmaScale(int v)
{
    // The common units divide by a constant (a stream holds millions of
    // coordinates); the quotient is the same.
    if (calmaScaleMul == 1) {
        switch (calmaScaleDiv) {
        case 1: return v;
        case 10: return v / 10;
        case 100: return v / 100;
        case 1000: return v / 1000;
        default: break;
        }
    }
    long long s = (long long)v * calmaScaleMul / calmaScaleDiv;
    return s > INT_MAX ? INT_MAX : s < -INT_MAX ? -INT_MAX : (int)s;
}

void calmaLayerError(const char *message, int layer, int type)
{
    HashWord key[2] = {(HashWord)(intptr_t)layer, (HashWord)(intptr_t)type};
    HashEntry *he = HashFind(&calmaBadLayers, key);
    if (he->h_value != nullptr) return;
    he->h_value = (ClientData)1;
    calmaReadError("%s, layer=%d type=%d\n", message, layer, type);
}

static bool calmaReadUnits()
{
    int nbytes;
    if (!calmaTakeHeader(CALMA_UNITS, "Unexpected EOF.\n", &nbytes)) return false;
    double userUnit, meters;
    if (!calmaReadR8(&userUnit) || !calmaReadR8(&meters)) {
        calmaReadError("Unexpected EOF.\n");
        return false;
    }
    calmaSkipBytes(nbytes - CALMA_HEADERLENGTH - 16);
    // The database unit in hundredths of a micron, the unit of the planes.
    double x = meters * 1e8;
    if (!(x > 0.0) || !std::isfinite(x) || x + 0.5 > INT_MAX || 1.0 / x + 0.5 > INT_MAX) {
        calmaReadError("The database unit (%g meters) can't be read; giving up.\n", meters);
        return false;
    }
    if (x > 1.0) {
        calmaScaleMul = (int)(x + 0.5);
        calmaScaleDiv = 1;
    } else {
        calmaScaleMul = 1;
        calmaScaleDiv = (int)(1.0 / x + 0.5);
    }
    return true;
}

// The cell of a structure name: in the table, else the database's cell of
// that name, made when there is none.  The editor's own hidden cells are
// never taken: a file's cell of such a name gets another.
static CellDef *calmaFindCell(const std::string &name)
{
    HashEntry *he = HashFind(&CIFCellTable, name.c_str());
    if (he->h_value != nullptr) return (CellDef *)he->h_value;
    CellDef *def = DBCellFindDef(name.c_str());
    if (def != nullptr && (def->cd_flags & CELL_INTERNAL)) {
        std::string other;
        for (int n = 1;; n++) {
            other = name + "_" + std::to_string(n);
            if (DBCellFindDef(other.c_str()) == nullptr) break;
        }
        TxError("Cell name \"%s\" belongs to Zamix itself; the cell is read as %s.\n",
                name.c_str(), other.c_str());
        def = DBCellCreateDef(other.c_str(), nullptr);
        DBRecomputeCellBbox(def);
    } else if (def == nullptr) {
        def = DBCellCreateDef(name.c_str(), nullptr);
        DBRecomputeCellBbox(def);
    }
    he->h_value = (ClientData)def;
    return def;
}

// The name an empty structure name is read as: a cell file needs a name,
// and references by the empty name must find the same cell.
#define CALMA_EMPTY_NAME "_unnamed_"

// A cell name as read from the file, made fit for a cell file; a
// structure's own name (report) says what was changed.
static std::string calmaCellName(const std::string &raw, bool report)
{
    std::string name = raw;
    if (name.empty()) {
        name = CALMA_EMPTY_NAME;
        if (report)
            calmaReadError("Cell name is empty; read as %s.\n", name.c_str());
    } else if (CIFFixCellName(name.data()) && report) {
        calmaReadError("Cell name \"%s\" holds characters a cell file can't; read as %s.\n",
                       raw.c_str(), name.c_str());
    }
    return name;
}

static void calmaScaleRefPoint(Point *p, int s)
{
    if (s <= 0) return;
    if (p->p_x % s == 0 && p->p_y % s == 0) {
        p->p_x /= s;
        p->p_y /= s;
        return;
    }
    calmaReadError("SREF/AREF ref point doesn't scale exactly\n");
    int h = (s + 1) >> 1;
    int x = (int)(((long long)p->p_x + h) / s), y = (int)(((long long)p->p_y + h) / s);
    TxError("    (%d,%d) / %d = (%d,%d)\n", p->p_x, p->p_y, s, x, y);
    p->p_x = x;
    p->p_y = y;
}

static bool calmaReadTransform(Transform *t, const std::string &name)
{
    *t = GeoIdentityTransform;
    int nbytes, rtype;
    calmaGetHeader(&nbytes, &rtype);
    if (nbytes < 0) return false;
    if (rtype != CALMA_STRANS) {
        UNREADRH(nbytes, rtype);
        return true;
    }
    if (nbytes != 6) {
        calmaSkipBytes(nbytes - CALMA_HEADERLENGTH);
        return false;
    }
    int flags;
    if (!calmaReadI2(&flags)) return false;

    calmaGetHeader(&nbytes, &rtype);
    if (nbytes < 0) return false;
    if (rtype == CALMA_MAG) {
        calmaReadError("Magnification ignored for subcell %s", name.c_str());
        calmaSkipBytes(nbytes - CALMA_HEADERLENGTH);
    } else
        UNREADRH(nbytes, rtype);

    double angle = 0.0;
    calmaGetHeader(&nbytes, &rtype);
    if (nbytes < 0) return false;
    if (rtype == CALMA_ANGLE) {
        if (nbytes != 12) {
            calmaSkipBytes(nbytes - CALMA_HEADERLENGTH);
            return false;
        }
        if (!calmaReadR8(&angle)) return false;
    } else
        UNREADRH(nbytes, rtype);

    // Whole turns first, so that no angle is too large for an int.
    if (!std::isfinite(angle)) angle = 0.0;
    int a = (int)std::fmod(angle, 360.0);
    while (a < 0) a += 360;
    while (a > 360) a -= 360;
    if (a == 360) a = 0;
    if (a != 0 && a != 90 && a != 180 && a != 270) {
        calmaReadError("Non-Manhattan angle (%d) in transform\n", a);
        a = a <= 44 ? 0 : a <= 134 ? 90 : a <= 224 ? 180 : a <= 314 ? 270 : 0;
        TxError("    Rounding to %d degrees.\n", a);
    }
    if (flags & CALMA_STRANS_UPSIDEDOWN) GeoTransTrans(t, &GeoUpsideDownTransform, t);
    if (a == 180)
        GeoTransTrans(t, &Geo180Transform, t);
    else if (a == 90)
        GeoTransTrans(t, &Geo270Transform, t);
    else if (a == 270)
        GeoTransTrans(t, &Geo90Transform, t);
    return true;
}

// The separation of count elements spanning the displacement d.
static long long calmaArraySep(long long d, int count, const char *message)
{
    if (count == 0) return 0;
    if (d % count == 0) return d / count;
    long long sep = (d + (count + 1) / 2) / count;
    calmaReadError("%s", message);
    TxError("    %lld / %d -> %lld\n", d, count, sep);
    return sep;
}

// A use of def in the cell being read: the orientation lin, the position
// (x, y) and, for an array, nx by ny elements at the separations in the
// child's frame.  One that would reach beyond the coordinate limit (with
// the child as far as it is read) could not be saved and read back: it is
// refused.
static void calmaPlaceUse(CellDef *def, const Transform &lin, long long x, long long y,
                          bool isArray, int nx, int ny, long long xsep, long long ysep)
{
    const long long lim = TiPlaneRect.r_xtop;
    bool fits = std::llabs(x) <= lim && std::llabs(y) <= lim && std::llabs(xsep) <= lim
                && std::llabs(ysep) <= lim;
    Transform t = lin;
    if (fits) {
        t.t_c = (int)x;
        t.t_f = (int)y;
        GeoWideRect reach = GeoWiden(&def->cd_bbox);
        (xsep >= 0 ? reach.xtop : reach.xbot) += (nx - 1) * xsep;
        (ysep >= 0 ? reach.ytop : reach.ybot) += (ny - 1) * ysep;
        fits = GeoWideInside(GeoTransWide(&t, reach), &TiPlaneRect);
    }
    if (!fits) {
        calmaReadError("Reference to %s reaches beyond the coordinate limit (%lld); skipped.\n",
                       def->cd_name, lim);
        return;
    }
    CellUse *use = DBCellCreateUse(def, nullptr);
    if (isArray)
        DBMakeArray(use, &GeoIdentityTransform, 0, 0, nx - 1, ny - 1, (int)xsep, (int)ysep);
    DBSetTrans(use, &t);
    DBPlaceCell(use, CIFReadCellDef);
}

// Most uses a skewed array is split into.
#define CALMA_MAX_SPLIT 65536

// An array reference: cols by rows elements whose displacement vectors
// (over all columns and over all rows) are dc and dr in the child's frame.
// A vector along the other axis gives the transposed array; a skewed one
// is split into arrays along the axis-parallel vector, or into single
// uses, so that every element is where the stream puts it.
static void calmaPlaceArray(CellDef *def, const Transform &lin, const Point &at, int cols, int rows,
                            const long long dc[2], const long long dr[2])
{
    long long c[2], r[2];
    for (int k = 0; k < 2; k++) {
        c[k] = calmaArraySep(dc[k], cols, "# cols doesn't divide displacement ref pt\n");
        r[k] = calmaArraySep(dr[k], rows, "# rows doesn't divide displacement ref pt\n");
    }
    // A count of zero is no element at all: the index range keeps one.
    int nc = std::max(cols, 1), nr = std::max(rows, 1);
    if (c[1] == 0 && r[0] == 0) {
        calmaPlaceUse(def, lin, at.p_x, at.p_y, true, nc, nr, c[0], r[1]);
        return;
    }
    if (c[0] == 0 && r[1] == 0) {
        calmaPlaceUse(def, lin, at.p_x, at.p_y, true, nr, nc, r[0], c[1]);
        return;
    }
    // Skewed: a line of elements along an axis-parallel vector per element
    // of the other, or single elements.
    bool alongCols = c[0] == 0 || c[1] == 0, alongRows = !alongCols && (r[0] == 0 || r[1] == 0);
    long long pieces = alongCols ? nr : alongRows ? nc : (long long)nc * nr;
    if (pieces > CALMA_MAX_SPLIT) {
        calmaReadError("Array of %s is skewed and too large (%lld pieces) to split; "
                       "skipped.\n",
                       def->cd_name, pieces);
        return;
    }
    calmaReadError("Array of %s is skewed: read as %lld %s.\n", def->cd_name, pieces,
                   alongCols || alongRows ? "arrays" : "uses");
    auto place = [&](long long i, long long j, bool isArray, int n, const long long *v) {
        long long ox = i * c[0] + j * r[0], oy = i * c[1] + j * r[1];
        long long x = at.p_x + lin.t_a * ox + lin.t_b * oy;
        long long y = at.p_y + lin.t_d * ox + lin.t_e * oy;
        bool inX = v != nullptr && v[1] == 0;
        calmaPlaceUse(def, lin, x, y, isArray, inX ? n : 1, inX ? 1 : n, inX ? v[0] : 0,
                      inX || v == nullptr ? 0 : v[1]);
    };
    if (alongCols)
        for (int j = 0; j < nr; j++) place(0, j, true, nc, c);
    else if (alongRows)
        for (int i = 0; i < nc; i++) place(i, 0, true, nr, r);
    else
        for (int i = 0; i < nc; i++)
            for (int j = 0; j < nr; j++) place(i, j, false, 1, nullptr);
}

static void calmaElementSref()
{
    static const int skipWhat[] = {CALMA_ELFLAGS, CALMA_PLEX, -1};
    calmaSkipSet(skipWhat);
    std::string raw;
    if (!calmaReadStringRecord(CALMA_SNAME, &raw)) return;
    std::string sname = calmaCellName(raw, false);

    Transform t;
    if (!calmaReadTransform(&t, sname)) {
        fputs("Couldn't read transform.\n", stdout);
        fflush(stdout);
        return;
    }

    int nbytes, rtype, cols = 0, rows = 0;
    bool isArray = false;
    calmaGetHeader(&nbytes, &rtype);
    if (nbytes < 0) return;
    if (rtype == CALMA_COLROW) {
        isArray = true;
        if (!calmaReadI2(&cols) || !calmaReadI2(&rows)) return;
        calmaSkipBytes(nbytes - 8);
    } else
        UNREADRH(nbytes, rtype);

    if (!calmaTakeHeader(CALMA_XY, nullptr, &nbytes)) return;
    int npoints = (nbytes - CALMA_HEADERLENGTH) / 8;
    if (npoints > 3) {
        calmaReadError("Too many points (%d) in SREF/AREF\n", npoints);
        npoints = 3;
    } else if (npoints <= 0) {
        calmaReadError("Missing reference points in SREF/AREF (using 0,0)\n");
        npoints = 0;
    }
    int s = CIFCurReadStyle->crs_scaleFactor;
    Point p[3] = {{0, 0}, {0, 0}, {0, 0}};
    for (int i = 0; i < npoints; i++) {
        int x, y;
        if (!calmaReadI4(&x) || !calmaReadI4(&y)) return;
        p[i].p_x = calmaScale(x);
        p[i].p_y = calmaScale(y);
        calmaScaleRefPoint(&p[i], s);
    }
    // Displacement points the record leaves out add nothing.
    for (int i = std::max(npoints, 1); i < 3; i++) p[i] = p[0];
    calmaSkipBytes(nbytes - CALMA_HEADERLENGTH - 8 * npoints);

    CellDef *def = calmaFindCell(sname);
    if (DBDefIsAncestor(def, CIFReadCellDef)) {
        TxError("Cell %s is an ancestor of %s", def->cd_name, CIFReadCellDef->cd_name);
        TxError(" and can't be used as a subcell.\n");
        TxError("(Use skipped)\n");
        return;
    }
    if (!isArray) {
        calmaPlaceUse(def, t, p[0].p_x, p[0].p_y, false, 1, 1, 0, 0);
        return;
    }
    // The displacements in the child's frame (the inverse of an orthogonal
    // orientation is its transpose), in 64 bits: the points may lie far
    // apart.
    long long d[2][2];
    for (int k = 0; k < 2; k++) {
        long long dx = (long long)p[k + 1].p_x - p[0].p_x, dy = (long long)p[k + 1].p_y - p[0].p_y;
        d[k][0] = t.t_a * dx + t.t_d * dy;
        d[k][1] = t.t_b * dx + t.t_e * dy;
    }
    calmaPlaceArray(def, t, p[0], cols, rows, d[0], d[1]);
}

// One element; FALSE when the next record is none.
static bool calmaParseElement(int *nrefs)
{
    int nbytes, rtype;
    calmaGetHeader(&nbytes, &rtype);
    if (nbytes < 0) {
        calmaReadError("Unexpected EOF.\n");
        return false;
    }
    switch (rtype) {
    case CALMA_BOUNDARY: calmaElementBoundary(); break;
    case CALMA_BOX: calmaElementBox(); break;
    case CALMA_PATH: calmaElementPath(); break;
    case CALMA_TEXT: calmaElementText(); break;
    case CALMA_SREF:
    case CALMA_AREF:
        calmaElementSref();
        (*nrefs)++;
        break;
    case CALMA_NODE: {
        static const int node[] = {CALMA_ELFLAGS, CALMA_PLEX, CALMA_LAYER, CALMA_NODETYPE,
                                   CALMA_XY, -1};
        calmaReadError("NODE elements not supported: skipping.\n");
        calmaSkipSet(node);
        break;
    }
    default: UNREADRH(nbytes, rtype); return false;
    }
    return calmaSkipTo(CALMA_ENDEL);
}

// The structure's read planes become the paint of its cell.  Its box counts
// its children as far as they are read; the boxes of its parents, the
// check and the redisplay of every cell read wait for the end of the read
// (CIFReadCellCleanup), which does each once, whatever the depth.
static void calmaFinishCell(CellDef *def)
{
    CIFPaintCurrent();
    DBFixLabelTypes(def, &TiPlaneRect);
    DBRecomputeCellBboxOnly(def);
    DBMakeUseIdsUnique(def, false);
}

static bool calmaParseStructure()
{
    int nbytes, rtype;
    calmaGetHeader(&nbytes, &rtype);
    UNREADRH(nbytes, rtype);
    if (nbytes <= 0 || rtype != CALMA_BGNSTR) return false;

    std::string raw;
    if (!calmaSkipExact(CALMA_BGNSTR) || !calmaReadStringRecord(CALMA_STRNAME, &raw))
        return calmaSkipTo(CALMA_ENDSTR);
    TxPrintf("Reading \"%s\".\n", raw.c_str());
    std::string name = calmaCellName(raw, true);
    if (HashLookOnly(&calmaStructNames, name.c_str()) != nullptr) {
        std::string other;
        for (int n = 1;; n++) {
            other = name + "_" + std::to_string(n);
            if (HashLookOnly(&calmaStructNames, other.c_str()) == nullptr) break;
        }
        TxError("Cell \"%s\" was already defined in this file.\n", name.c_str());
        TxError("Giving this cell a new name: %s\n", other.c_str());
        name = other;
    }

    CellDef *def = calmaFindCell(name);
    CIFReadCellDef = def;
    DBDefClearAll(def);
    DBCellSetAvail(def);
    HashFind(&calmaStructNames, name.c_str())->h_value = (ClientData)def;
    CIFCurReadPlanes = CIFSubcellPlanes;

    static const int strClass[] = {CALMA_STRCLASS, CALMA_STRTYPE, -1};
    calmaSkipSet(strClass);
    HashInit(&calmaBadLayers, 32, HT_TWOWORDKEYS);
    int nrefs = 0;
    calmaStairPaths = 0;
    for (;;) {
        int before = nrefs;
        if (!calmaParseElement(&nrefs)) break;
        if (SigInterruptPending) {
            HashKill(&calmaBadLayers);
            return true;
        }
        if (nrefs > before && nrefs % 100 == 0) TxPrintf("    %d uses\n", nrefs);
    }
    if (calmaStairPaths != 0)
        TxPrintf("    %d non-Manhattan paths converted to stair-steps.\n", calmaStairPaths);
    bool ended = calmaSkipExact(CALMA_ENDSTR);
    // What was read stays, also when the structure's end is missing.
    calmaFinishCell(def);
    HashKill(&calmaBadLayers);
    return ended ? true : calmaSkipTo(CALMA_ENDSTR);
}

void CalmaReadStream(FILE *file)
{
    if (!CIFReadCellInit(HT_STRINGKEYS)) return;
    if (CIFCurReadStyle == nullptr) {
        TxError("Don't know how to read GDS-II:\n");
        TxError("Nothing in \"cifinput\" section of tech file.\n");
        HashKill(&CIFCellTable);
        return;
    }
    TxPrintf("Warning: Calma reading is not undoable!  I hope that's OK.\n");
    UndoDisable();
    HashInit(&calmaStructNames, 32, HT_STRINGKEYS);
    calmaLApresent = false;
    calmaInputFile = file;
    calmaScaleMul = calmaScaleDiv = 1;

    do {
        int version;
        if (!calmaReadI2Record(CALMA_HEADER, &version)) break;
        if (version >= 600)
            TxPrintf("Library written using GDS-II Release %d.%d\n", version / 100, version % 100);
        else
            TxPrintf("Library written using GDS-II Release %d.0\n", version);
        if (!calmaSkipExact(CALMA_BGNLIB)) break;
        static const int libHeader[] = {CALMA_LIBDIRSIZE, CALMA_SRFNAME, CALMA_LIBSECUR, -1};
        calmaSkipSet(libHeader);
        std::string libName;
        if (!calmaReadStringRecord(CALMA_LIBNAME, &libName)) break;
        if (!libName.empty()) TxPrintf("Library name: %s\n", libName.c_str());
        static const int libOptions[] = {CALMA_FORMAT,    CALMA_MASK,      CALMA_ENDMASKS,
                                         CALMA_REFLIBS,   CALMA_FONTS,     CALMA_ATTRTABLE,
                                         CALMA_STYPTABLE, CALMA_GENERATIONS, -1};
        calmaSkipSet(libOptions);
        if (!calmaReadUnits()) break;
        bool more;
        while ((more = calmaParseStructure()))
            if (SigInterruptPending) break;
        if (!more) calmaSkipExact(CALMA_ENDLIB);
    } while (false);

    CIFReadCellCleanup();
    HashKill(&calmaStructNames);
    calmaInputFile = nullptr;
    UndoEnable();
}

void CalmaReadInit()
{
    static const CmdCifInputProcs procs = {CIFReadFile, CIFSetReadStyle, CIFReadTechScale,
                                           CalmaReadStream};
    CmdRegisterCifInput(&procs, nullptr);
}
