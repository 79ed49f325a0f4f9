// calma: reading a GDS-II library.  Every structure defines the cell of its
// name (an existing cell of that name is emptied and refilled); its
// elements go through the current CIF input style into paint and labels,
// its references become uses placed with their transforms and arrays.

#include <climits>
#include <cmath>
#include <cstdio>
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
    if (!calmaReadR8(&userUnit) || !calmaReadR8(&meters)) return false;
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

// A cell name as read from the file, made fit for a cell file.
static std::string calmaCellName(const std::string &raw)
{
    std::string name = raw;
    if (CIFFixCellName(name.data()))
        calmaReadError("Cell name \"%s\" holds characters a cell file can't; read as %s.\n",
                       raw.c_str(), name.c_str());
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
static int calmaArraySep(int d, int count, const char *message)
{
    if (count == 0) return 0;
    if (d % count == 0) return d / count;
    int sep = (int)(((long long)d + (count + 1) / 2) / count);
    calmaReadError("%s", message);
    TxError("    %d / %d -> %d\n", d, count, sep);
    return sep;
}

static void calmaElementSref()
{
    static const int skipWhat[] = {CALMA_ELFLAGS, CALMA_PLEX, -1};
    calmaSkipSet(skipWhat);
    std::string raw;
    if (!calmaReadStringRecord(CALMA_SNAME, &raw)) return;
    std::string sname = raw;
    CIFFixCellName(sname.data());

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

    t.t_c = p[0].p_x;
    t.t_f = p[0].p_y;
    Transform inv;
    GeoInvertTrans(&t, &inv);
    int xsep = 0, ysep = 0;
    if (isArray) {
        Point q;
        GeoTransPoint(&inv, &p[1], &q);
        xsep = calmaArraySep(q.p_x, cols, "# cols doesn't divide displacement ref pt\n");
        GeoTransPoint(&inv, &p[2], &q);
        ysep = calmaArraySep(q.p_y, rows, "# rows doesn't divide displacement ref pt\n");
    }

    CellDef *def = calmaFindCell(sname);
    if (DBDefIsAncestor(def, CIFReadCellDef)) {
        TxError("Cell %s is an ancestor of %s", def->cd_name, CIFReadCellDef->cd_name);
        TxError(" and can't be used as a subcell.\n");
        TxError("(Use skipped)\n");
        return;
    }
    CellUse *use = DBCellCreateUse(def, nullptr);
    // A count of zero is no element at all: the index range keeps one.
    if (isArray)
        DBMakeArray(use, &GeoIdentityTransform, 0, 0, std::max(cols - 1, 0), std::max(rows - 1, 0),
                    xsep, ysep);
    DBSetTrans(use, &t);
    DBPlaceCell(use, CIFReadCellDef);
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

// The structure's read planes become the paint of its cell.
static void calmaFinishCell(CellDef *def)
{
    CIFPaintCurrent();
    DBFixLabelTypes(def, &TiPlaneRect);
    DBRecomputeCellBbox(def);
    DRCQueueCheck(def, 1, &def->cd_bbox);
    DBWAreaChanged(def, &def->cd_bbox, -1, &DBAllButSpaceBits);
    DBCellSetModified(def, true);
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
    std::string name = calmaCellName(raw);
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
