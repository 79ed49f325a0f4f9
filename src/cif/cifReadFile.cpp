// cif: reading a whole CIF file into the edit cell.  Geometry outside
// symbols goes to the edit cell; each symbol becomes a cell named after its
// number, calls become uses, and the user extensions give names, use
// identifiers and labels.

#include <cctype>
#include <cstring>
#include <string>

#include "cif/cifReadInt.h"

#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// Definition state: whether a symbol is open, the read plane current when
// it started, the identifier of the next call ("91").
static bool cifSubcellBeingRead = false;
// Holds the edit cell's plane while a symbol is open, so that geometry after the symbol's DF goes
// on with the layer chosen before its DS.
static Plane *cifOldReadPlane = nullptr;
// A heap string owned here: 91 sets it, a call takes it over, and a definition start, a definition
// finish or the end of the read frees what is left.
static char *cifSubcellId = nullptr;

// The characters after optional spaces and tabs up to white space or ";".
static std::string cifParseName()
{
    while (cifPeek() == ' ' || cifPeek() == '\t') cifTake();
    std::string name;
    // The character that ends the name is only peeked at, so a ";" stays for the file loop and a
    // newline for the skips that count lines. The name is empty when one of these comes first.
    for (int c = cifPeek(); c != EOF && c != ';' && !isspace(c); c = cifPeek())
        name += (char)cifTake();
    return name;
}

static void cifDropPendingId()
{
    if (cifSubcellId == nullptr) return;
    CIFReadError("pending call identifier %s discarded.\n", cifSubcellId);
    freeZamix(cifSubcellId);
    cifSubcellId = nullptr;
}

// Comments nest: for "(a (b) c)" the depth goes 1, 2, 1, 0, and only the last ")" ends the skip.
// The opening "(" is still held on entry.
static void cifSkipComment()
{
    cifTake();
    int depth = 1;
    while (depth > 0) {
        int c = cifTake();
        if (c == EOF) {
            CIFReadError("(comment) extends to end of file.\n");
            // The end of the file is put back as look-ahead, so that the file loop meets it at its
            // next peek.
            cifParseLaAvail = true;
            cifParseLaChar = EOF;
            return;
        }
        if (c == '\n') cifLineNumber++;
        else if (c == '(') depth++;
        else if (c == ')') depth--;
    }
}

// Opens a symbol and turns the shared read state from the edit cell to the symbol's. The checks
// come first, so a refused start leaves the current cell and planes as they were.
static bool cifParseStart()
{
    if (cifSubcellBeingRead) {
        CIFReadError("definition start inside other definition; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    cifDropPendingId();
    int number;
    if (!cifParseUnsigned(&number)) {
        CIFReadError("definition start, but no symbol number; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    int a, b;
    cifReadScale1 = cifReadScale2 = 1;
    // The scale is optional: in "DS 4;" the ";" stops the integer parse and the scale stays 1 / 1.
    if (cifParseInteger(&a)) {
        if (!cifParseInteger(&b)) {
            CIFReadError("only one of two scale factors given; ignored.\n");
        } else if (a <= 0 || b <= 0) {
            // A zero denominator would divide every coordinate by zero.
            CIFReadError("scale factors must be positive; ignored.\n");
        } else {
            // cifScaleLength multiplies by the first and divides by the second: after "DS 7 2 5" a
            // length of 10 becomes 10 * 2 / 5 = 4, before the style's multiplier.
            cifReadScale1 = a;
            cifReadScale2 = b;
        }
    }
    // A call may have made this cell before its definition came; looking it up by number lets that
    // earlier use refer to the cell filled now.
    CIFReadCellDef = cifFindSymbolCell(number);
    DBDefClearAll(CIFReadCellDef);
    DBCellSetAvail(CIFReadCellDef);
    cifOldReadPlane = cifReadPlane;
    // No layer carries over into a symbol: until its first known L command, box, flash, wire and
    // polygon commands are passed over without a message.
    cifReadPlane = nullptr;
    cifSubcellBeingRead = true;
    // CIFParseLayer picks its plane from this set, which keeps the symbol's geometry apart from
    // the edit cell's.
    CIFCurReadPlanes = CIFSubcellPlanes;
    return true;
}

// Ends the open symbol: its geometry becomes paint of its cell.
static void cifFinishSymbol()
{
    cifDropPendingId();
    // Painting and label fixing must come before CIFReadCellDef and CIFCurReadPlanes turn back to
    // the edit cell below.
    CIFPaintCurrent();
    DBFixLabelTypes(CIFReadCellDef, &TiPlaneRect);
    // Its parents' boxes wait for the end of the read.
    DBRecomputeCellBboxOnly(CIFReadCellDef);
    CIFReadCellDef = cifReadEditDef;
    cifReadPlane = cifOldReadPlane;
    cifReadScale1 = cifReadScale2 = 1;
    cifSubcellBeingRead = false;
    CIFCurReadPlanes = CIFEditCellPlanes;
}

static bool cifParseFinish()
{
    if (!cifSubcellBeingRead) {
        CIFReadError("definition finish without definition start; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    cifFinishSymbol();
    return true;
}

// Nothing is deleted; the number is parsed only to choose the message.
static bool cifParseDelete()
{
    int number;
    if (cifParseUnsigned(&number))
        CIFReadError("definition delete not implemented; ignored.\n");
    else
        CIFReadError("definition delete, but no symbol number; ignored.\n");
    cifSkipToSemi();
    return false;
}

// Folds the M, R and T steps up to the ";" into one transform, in the order written. On failure
// trans holds a partial result with its translation still in read units, so the caller must not
// use it.
bool CIFParseTransform(Transform *trans)
{
    *trans = GeoIdentityTransform;
    cifSkipBlanks();
    for (;;) {
        int c = cifPeek();
        if (c == ';') {
            // Scaling waits until all steps are combined, so rounding happens once. With a scale
            // factor of 10, two moves of 4 add up to 8 and snap to 1; scaled one by one, each
            // would snap to 0.
            trans->t_c = CIFScaleCoord(trans->t_c);
            trans->t_f = CIFScaleCoord(trans->t_f);
            return true;
        }
        const char *error = nullptr;
        Transform step;
        if (c == 'M') {
            cifTake();
            cifSkipBlanks();
            int axis = cifPeek();
            if (axis == 'X') {
                cifTake();
                step = GeoSidewaysTransform;
            } else if (axis == 'Y') {
                cifTake();
                step = GeoUpsideDownTransform;
            } else
                error = "mirror, but not in X or Y.\n";
        } else if (c == 'R') {
            cifTake();
            int a, b;
            if (!cifParseInteger(&a) || !cifParseInteger(&b))
                error = "rotation, but no direction.\n";
            else
                step = cifDirectionToTrans(a, b);
        } else if (c == 'T') {
            cifTake();
            Point p;
            if (!CIFParsePoint(&p, 1))
                error = "translation, but no point.\n";
            else
                GeoTranslateTrans(&GeoIdentityTransform, p.p_x, p.p_y, &step);
        } else
            error = "transformation expected.\n";
        if (error != nullptr) {
            CIFReadError("%s", error);
            cifSkipToSemi();
            return false;
        }
        GeoTransTrans(trans, &step, trans);
        cifSkipBlanks();
    }
}

static bool cifParseCall()
{
    int number;
    if (!cifParseUnsigned(&number)) {
        CIFReadError("call, but no symbol number; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    Transform t;
    // From here the call owns the identifier: the static is cleared and each exit below frees the
    // string, so a call that fails later can't hand it to the next one.
    char *id = cifSubcellId;
    cifSubcellId = nullptr;
    if (!CIFParseTransform(&t)) {
        if (id != nullptr) freeZamix(id);
        return false;
    }
    // The lookup makes a missing cell, so it waits until the transform has parsed; a malformed
    // call then leaves no empty cell behind.
    CellDef *def = cifFindSymbolCell(number);
    // A symbol that calls itself, directly or through others, would make a
    // cell contain itself.
    if (DBDefIsAncestor(def, CIFReadCellDef)) {
        CIFReadError("cell %s is an ancestor of %s and can't be used as a subcell; ignored.\n",
                     def->cd_name, CIFReadCellDef->cd_name);
        if (id != nullptr) freeZamix(id);
        return false;
    }
    CellUse *use = DBCellCreateUse(def, id);
    if (id != nullptr) freeZamix(id);
    if (!DBLinkUseId(use, CIFReadCellDef)) {
        // The identifier is taken: the use gets one of its own.
        CIFReadError("use identifier %s already used; another is given.\n", use->cu_id);
        freeZamix(use->cu_id);
        use->cu_id = nullptr;
        DBLinkUseId(use, CIFReadCellDef);
    }
    DBSetTrans(use, &t);
    DBPlaceCell(use, CIFReadCellDef);
    return true;
}

// 94 and 95: the layer of a label, if one is named; dflt otherwise.
static TileType cifLabelLayer(TileType dflt)
{
    cifSkipBlanks();
    // With no layer named, 94 falls back on the label type of the current layer, while 95 passes
    // TT_SPACE.
    if (cifPeek() == ';') return dflt;
    std::string name = cifParseName();
    int layer = CIFReadNameToLayer(name.c_str(), false);
    if (layer < 0) {
        CIFReadError("label attached to unknown layer %s.\n", name.c_str());
        return TT_SPACE;
    }
    return CIFCurReadStyle->crs_labelType[layer];
}

static bool cifParseUser94()
{
    std::string text = cifParseName();
    Point p;
    if (!CIFParsePoint(&p, 1)) {
        CIFReadError("94 command, but no location; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    // Labels go straight into the cell and not through the read planes, so their coordinates must
    // be brought to layout units here.
    p.p_x = CIFScaleCoord(p.p_x);
    p.p_y = CIFScaleCoord(p.p_y);
    TileType type = cifLabelLayer(cifCurLabelType);
    // A negative label type from the style drops the label without a message; the command still
    // counts as done.
    if (type >= 0) {
        Rect r = {p, p};
        DBPutLabel(CIFReadCellDef, &r, -1, text.c_str(), type);
    }
    cifSkipToSemi();
    return true;
}

static bool cifParseUser95()
{
    std::string text = cifParseName();
    Point size, centre;
    if (!CIFParsePoint(&size, 1)) {
        CIFReadError("95 command, but no size; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    if (!CIFParsePoint(&centre, 1)) {
        CIFReadError("95 command, but no location; ignored.\n");
        cifSkipToSemi();
        return false;
    }
    int w = CIFScaleCoord(size.p_x), h = CIFScaleCoord(size.p_y);
    int x = CIFScaleCoord(centre.p_x), y = CIFScaleCoord(centre.p_y);
    TileType type = cifLabelLayer(TT_SPACE);
    if (type >= 0) {
        // Taking the far side as w - w / 2 keeps odd sizes whole: x = 10 and w = 5 give 8 to 13,
        // not 8 to 12.
        Rect r = {{x - w / 2, y - h / 2}, {x + w - w / 2, y + h - h / 2}};
        DBPutLabel(CIFReadCellDef, &r, -1, text.c_str(), type);
    }
    cifSkipToSemi();
    return true;
}

static bool cifParseUser9()
{
    std::string name = cifParseName();
    // CIFFixCellName works in place, so it gets a copy and the message can still show the name as
    // read.
    std::string fixed = name;
    if (CIFFixCellName(fixed.data()))
        CIFReadError("cell name %s holds characters a cell file can't; using %s.\n", name.c_str(),
                     fixed.c_str());
    if (!DBCellRenameDef(CIFReadCellDef, fixed.c_str()))
        CIFReadError("%s already exists, so cell from CIF is named %s.\n", fixed.c_str(),
                     CIFReadCellDef->cd_name);
    cifSkipToSemi();
    return true;
}

// Keeps the identifier for the next call; a second 91 before that call replaces the first and
// reports it.
static bool cifParseUser91()
{
    std::string id = cifParseName();
    if (cifSubcellId != nullptr) {
        CIFReadError("91 command with identifier %s pending; %s discarded.\n", cifSubcellId,
                     cifSubcellId);
        freeZamix(cifSubcellId);
    }
    cifSubcellId = StrDup(nullptr, id.c_str());
    cifSkipToSemi();
    return true;
}

// The second digit is only peeked at until it matches. A plain 9 is a cell name only when white
// space follows, so "9 inv" names the cell and "97" is reported as unknown.
static bool cifParseUser()
{
    int first = cifTake();
    if (first == '9') {
        int c = cifPeek();
        if (c == '1') {
            cifTake();
            return cifParseUser91();
        }
        if (c == '4') {
            cifTake();
            return cifParseUser94();
        }
        if (c == '5') {
            cifTake();
            return cifParseUser95();
        }
        if (c != EOF && isspace(c)) return cifParseUser9();
    }
    CIFReadError("unimplemented user extension; ignored.\n");
    cifSkipToSemi();
    return false;
}

void CIFReadFile(FILE *file)
{
    if (!CIFReadCellInit(HT_WORDKEYS)) return;
    // This exit comes before undo is disabled, so only the cell table needs undoing here.
    if (CIFCurReadStyle == nullptr) {
        TxError("Don't know how to read CIF:  nothing in tech file.\n");
        HashKill(&CIFCellTable);
        return;
    }
    TxPrintf("Warning: CIF reading is not undoable!  I hope that's OK.\n");
    UndoDisable();

    cifInputFile = file;
    cifReadScale1 = cifReadScale2 = 1;
    // The look-ahead outlives a read: an end of file still held from the last one would make this
    // file look empty.
    cifParseLaAvail = false;
    cifLineNumber = 1;
    cifReadPlane = nullptr;
    cifCurLabelType = TT_SPACE;
    cifSubcellBeingRead = false;

    for (;;) {
        if (cifPeek() == EOF) {
            CIFReadError("no \"End\" statement.\n");
            break;
        }
        // An interrupt leaves by the same way as the end of the file, so an open symbol is still
        // finished and undo comes back on.
        if (SigInterruptPending) break;
        cifSkipBlanks();
        int c = cifPeek();
        bool end = false;
        switch (c) {
        // Goes back to the top of the loop, where the held end of file gives the "no End" message.
        case EOF: continue;
        case ';': break;
        case '(': cifSkipComment(); break;
        case 'B': CIFParseBox(); break;
        case 'L': CIFParseLayer(); break;
        case 'P': CIFParsePoly(); break;
        case 'R': CIFParseFlash(); break;
        case 'W': CIFParseWire(); break;
        case 'C':
            // The geometry parsers above take their own command letter; for C, D and E it is taken
            // here.
            cifTake();
            cifParseCall();
            break;
        case 'D':
            cifTake();
            cifSkipBlanks();
            c = cifPeek();
            if (c == 'D') {
                cifTake();
                cifParseDelete();
            } else if (c == 'F') {
                cifTake();
                cifParseFinish();
            } else if (c == 'S') {
                cifTake();
                cifParseStart();
            } else {
                CIFReadError("unknown command `%c'; ignored.\n", c == EOF ? ' ' : c);
                cifSkipToSemi();
            }
            break;
        case 'E':
            cifTake();
            cifSkipBlanks();
            if (cifPeek() != EOF) CIFReadError("End command isn't at end of file.\n");
            // A break here would leave only the switch, so a flag carries the end out to the loop.
            end = true;
            break;
        default:
            if (c >= '0' && c <= '9') {
                cifParseUser();
                break;
            }
            CIFReadError("unknown command `%c'; ignored.\n", c);
            cifSkipToSemi();
            break;
        }
        if (end) break;
        // Commands stop at their ";" and it is taken here. If it is missing, that is reported and
        // reading goes on from the same character.
        cifSkipSemi();
    }

    if (cifSubcellBeingRead) {
        CIFReadError("CIF ended partway through a symbol definition.\n");
        // What was read of the symbol is kept as paint, and the read state is back on the edit
        // cell before the cleanup.
        cifFinishSymbol();
    }
    if (cifSubcellId != nullptr) {
        freeZamix(cifSubcellId);
        cifSubcellId = nullptr;
    }
    CIFReadCellCleanup();
    cifInputFile = nullptr;
    UndoEnable();
}
