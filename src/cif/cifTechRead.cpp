// cif: the "cifinput" technology section.  Each style names the paint
// types made from the CIF layers of a file, the operations that compute
// them, the paint type of the labels found on each CIF layer, and which
// GDS-II layers and datatypes stand for which CIF layers.  A bad line is
// reported and has no effect; it never fails the technology.

#include <cstdlib>
#include <cstring>
#include <string>

#include "cif/cifReadInt.h"

#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Turns the section's lines into a list of input styles and answers lookups in them by CIF layer
// name or by GDS-II layer and datatype. The styles share one table of CIF layer names, whose
// indexes number the mask bits and the label entries, and each style marks in crs_known the names
// it uses. CIFReadTechInit empties everything, CIFReadTechLine builds styles, layers and
// operations, and CIFReadTechFinal replaces bad scale factors and selects the first style. While
// lines are read, CIFCurReadStyle is the style being defined, and CIFReadNameToLayer depends on
// that.
CIFReadStyle *CIFReadStyleList = nullptr;
CIFReadStyle *CIFCurReadStyle = nullptr;

// The CIF layer names of all input styles; a name's index is its number.
static char *cifReadLayers[MAXCIFRLAYERS];
// Entries below this count are valid, and their strings belong to the table.
static int cifNReadLayers = 0;

// While the section is read: the input layer being defined and its last
// operation; the name table's overflow is reported once.
static CIFReadLayer *cifCurReadLayer = nullptr;
static CIFOp *cifCurReadOp = nullptr;
// CIFReadTechInit does not clear this, so the message is not repeated when the section is read
// again.
static bool cifReadOverflowReported = false;

// A layer's bit is found by word and position: layer 37 is bit 5 of word 1. The number must lie
// from 0 to MAXCIFRLAYERS - 1.
static inline bool cifKnown(const CIFReadStyle *style, int layer)
{
    return (style->crs_known.crm_words[layer >> 5] >> (layer & 31)) & 1;
}

static inline void cifSetKnown(CIFReadStyle *style, int layer)
{
    style->crs_known.crm_words[layer >> 5] |= (uint32_t)1 << (layer & 31);
}

// Frees a style with its layers, operations, Calma table and name. The CIF layer names belong to
// the shared table and stay. The caller has to read crs_next beforehand.
static void cifFreeStyle(CIFReadStyle *style)
{
    for (int i = 0; i < style->crs_nLayers; i++) {
        CIFReadLayer *layer = style->crs_layers[i];
        for (CIFOp *op = layer->crl_ops; op != nullptr;) {
            // Read before the operation is freed, as the link is gone afterwards.
            CIFOp *next = op->next;
            freeZamix(op);
            op = next;
        }
        freeZamix(layer);
    }
    HashKill(&style->crs_calmaTable);
    if (style->crs_name != nullptr) freeZamix(style->crs_name);
    freeZamix(style);
}

// Frees the styles and names of an earlier load, so pointers to them, including results of
// cifReadLayerName, end here. The output styles, by contrast, are kept aside.
void CIFReadTechInit()
{
    while (CIFReadStyleList != nullptr) {
        CIFReadStyle *next = CIFReadStyleList->crs_next;
        cifFreeStyle(CIFReadStyleList);
        CIFReadStyleList = next;
    }
    for (int i = 0; i < cifNReadLayers; i++) freeZamix(cifReadLayers[i]);
    cifNReadLayers = 0;
    // These pointed into the freed styles; with null here, a statement ahead of any style line
    // makes CIFReadTechLine start a new style.
    CIFCurReadStyle = nullptr;
    cifCurReadLayer = nullptr;
    cifCurReadOp = nullptr;
}

// A new style, appended to the list; it becomes the style being defined.
static CIFReadStyle *cifNewReadStyle(const char *name)
{
    CIFReadStyle *style = (CIFReadStyle *)callocZamix(sizeof(CIFReadStyle));
    style->crs_name = StrDup(nullptr, name);
    // Stays zero until a scalefactor line sets it, so CIFReadTechFinal can report a style that has
    // none.
    style->crs_scaleFactor = 0;
    style->crs_multiplier = 1;
    // The keys are pairs of GDS-II layer and datatype, hence two words.
    HashInit(&style->crs_calmaTable, 64, HT_TWOWORDKEYS);
    CIFReadStyle **tail = &CIFReadStyleList;
    while (*tail != nullptr) tail = &(*tail)->crs_next;
    *tail = style;
    CIFCurReadStyle = style;
    cifCurReadLayer = nullptr;
    cifCurReadOp = nullptr;
    return style;
}

// Returns the number of a name as seen by the current style, or -1. With add, the name is entered
// if new and marked known to the style; without it, a name that just another style uses is not
// found. A name keeps one number across the styles.
int CIFReadNameToLayer(const char *name, bool add)
{
    CIFReadStyle *style = CIFCurReadStyle;
    if (style == nullptr) return -1;
    for (int i = 0; i < cifNReadLayers; i++) {
        if (strcmp(cifReadLayers[i], name) != 0) continue;
        if (add) {
            cifSetKnown(style, i);
            return i;
        }
        if (cifKnown(style, i)) return i;
    }
    // A lookup without add never changes the table.
    if (!add) return -1;
    if (cifNReadLayers >= MAXCIFRLAYERS) {
        if (!cifReadOverflowReported) {
            cifReadOverflowReported = true;
            TxError("CIF read layer table ran out of space at %d layers.\n", MAXCIFRLAYERS);
            TxError("Get your Zamix maintainer to increase the table size.\n");
        }
        return -1;
    }
    int n = cifNReadLayers++;
    cifReadLayers[n] = StrDup(nullptr, name);
    cifSetKnown(style, n);
    return n;
}

// The CIF layers of a comma list, each entered and made known.
static void cifParseReadLayers(const char *list, CIFReadLayerMask *mask)
{
    *mask = CIFReadLayerMask{};
    const char *p = list;
    while (*p != '\0') {
        while (*p == ',') p++;
        const char *end = strchr(p, ',');
        if (end == nullptr) end = p + strlen(p);
        if (end > p) {
            std::string name(p, end - p);
            int layer = CIFReadNameToLayer(name.c_str(), true);
            // A name that found no room in the table has no number and is left out of the mask.
            if (layer >= 0) mask->crm_words[layer >> 5] |= (uint32_t)1 << (layer & 31);
        }
        p = end;
    }
}

// The operation over the listed CIF layers, appended to the current layer.
// Operations read the first 192 layers only (the width of an operation's
// mask); a layer past them is reported and left out.
static void cifAddReadOp(int opcode, const char *list)
{
    // There must be a current layer. Grow and shrink pass a null list, as they read no layers, and
    // the caller then sets the distance through cifCurReadOp.
    CIFOp *op = (CIFOp *)callocZamix(sizeof(CIFOp));
    op->opcode = opcode;
    if (list != nullptr) {
        CIFReadLayerMask mask;
        cifParseReadLayers(list, &mask);
        for (int i = 0; i < MAXCIFRLAYERS; i++) {
            if (!((mask.crm_words[i >> 5] >> (i & 31)) & 1)) continue;
            if (i < TT_MAXTYPES)
                TTMaskSetType(&op->cifMask, i);
            else
                TechError("CIF layer \"%s\" is past the first %d, which operations can read.\n",
                          cifReadLayers[i], TT_MAXTYPES);
        }
    }
    if (cifCurReadOp == nullptr)
        cifCurReadLayer->crl_ops = op;
    else
        cifCurReadOp->next = op;
    cifCurReadOp = op;
}

// Reads a comma list of numbers into values and returns how many there are, or -1 after a reported
// error, when values may be partly filled. An empty list gives 0, and "3,*,7" gives 3, -1 and 7.
int CIFParseCalmaNumbers(const char *list, int values[], int maximum)
{
    int count = 0;
    const char *p = list;
    for (;;) {
        while (*p == ',') p++;
        if (*p == '\0') return count;
        const char *end = strchr(p, ',');
        if (end == nullptr) end = p + strlen(p);
        int value;
        if (*p == '*') {
            // -1 cannot clash with a real number, since negative ones are refused;
            // CIFCalmaLayerToCifLayer looks for it as "any".
            value = -1;
        } else {
            // The digits alone decide; a long run must not overflow atoi.
            long v = strtol(p, nullptr, 10);
            if (v < 0 || v > MAXCIFRLAYERS) {
                TechError("Calma layer and type numbers must be 0 to %d.\n", MAXCIFRLAYERS);
                return -1;
            }
            value = (int)v;
        }
        // strtol stops at the first character it cannot use, so "12a" would pass as 12 without
        // this test.
        for (const char *q = p; q < end; q++) {
            if (*q != '*' && (*q < '0' || *q > '9')) {
                TechError("Calma layer/type numbers must be numeric or '*'\n");
                return -1;
            }
        }
        if (count >= maximum) {
            TechError("Too many layer/type numbers in line; maximum = %d\n", maximum);
            return -1;
        }
        values[count++] = value;
        p = end;
    }
}

// Finds the CIF layer for a GDS-II pair, or -1 when there is none or no style is given.
int CIFCalmaLayerToCifLayer(int layer, int datatype, CIFReadStyle *style)
{
    if (style == nullptr) return -1;
    // The most exact key comes first and a wildcard layer is tried after a wildcard datatype. If
    // both (10, any) and (any, 0) have entries, the pair 10, 0 takes the first.
    const int tries[4][2] = {{layer, datatype}, {layer, -1}, {-1, datatype}, {-1, -1}};
    for (const auto &t : tries) {
        HashWord key[2] = {(HashWord)(intptr_t)t[0], (HashWord)(intptr_t)t[1]};
        HashEntry *he = HashLookOnly(&style->crs_calmaTable, key);
        // The entry is tested and not its value, because CIF layer 0 is stored as a zero value.
        if (he != nullptr) return (int)(intptr_t)he->h_value;
    }
    return -1;
}

// The value of a number word as atoi reads it, held to the range of an int.
static int cifTechInt(const char *word)
{
    long long v = strtoll(word, nullptr, 10);
    return v > 0x7fffffff ? 0x7fffffff : v < -0x7fffffff ? -0x7fffffff : (int)v;
}

static void cifWrongArgs(const char *keyword)
{
    TechError("Wrong number of arguments in %s statement.\n", keyword);
}

// Handles one line, with the keyword in argv[0]. As in the output section, the result is true
// after an error too, and errors go through TechError.
bool CIFReadTechLine(const char *, int argc, char *argv[])
{
    if (argc <= 0) return true;
    const char *kw = argv[0];

    if (strcmp(kw, "style") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        cifNewReadStyle(argv[1]);
        return true;
    }
    // Statements ahead of the first style line need a style to go to.
    if (CIFCurReadStyle == nullptr) cifNewReadStyle("unnamed");
    CIFReadStyle *style = CIFCurReadStyle;

    if (strcmp(kw, "scalefactor") == 0) {
        if (argc != 2 && argc != 3) {
            cifWrongArgs(kw);
            return true;
        }
        int n = cifTechInt(argv[1]);
        int divider = argc == 3 ? cifTechInt(argv[2]) : 1;
        style->crs_scaleFactor = n;
        style->crs_multiplier = divider;
        if (n <= 0) {
            TechError("Scalefactor must be positive integer.\n");
            // Both are cleared when either is bad, so CIFReadTechFinal reports the pair and sets
            // both to 1.
            style->crs_scaleFactor = style->crs_multiplier = 0;
        } else if (divider <= 0) {
            TechError("Divider must be positive.\n");
            style->crs_scaleFactor = style->crs_multiplier = 0;
        }
        return true;
    }
    if (strcmp(kw, "layer") == 0) {
        // Cleared before the checks, so that after a refused line the operations that follow are
        // reported and not added to the layer before.
        cifCurReadLayer = nullptr;
        cifCurReadOp = nullptr;
        if (argc != 2 && argc != 3) {
            cifWrongArgs(kw);
            return true;
        }
        if (style->crs_nLayers >= MAXCIFRLAYERS) {
            TechError("Can't handle more than %d layers per style.\n", MAXCIFRLAYERS);
            TechError("Your local Zamix wizard can increase the table size.\n");
            return true;
        }
        TileType type = DBTypeFindNoisy(argv[1]);
        if (type < 0) return true;
        CIFReadLayer *layer = (CIFReadLayer *)callocZamix(sizeof(CIFReadLayer));
        layer->crl_type = type;
        style->crs_layers[style->crs_nLayers++] = layer;
        cifCurReadLayer = layer;
        // A list on the layer line is short for an "or" operation over it.
        if (argc == 3) cifAddReadOp(CIFOP_OR, argv[2]);
        return true;
    }
    if (strcmp(kw, "labels") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        if (cifCurReadLayer == nullptr) {
            TechError("Must define layer before giving labels it holds.\n");
            return true;
        }
        CIFReadLayerMask mask;
        cifParseReadLayers(argv[1], &mask);
        // The labels found on these CIF layers take the paint type of the current layer; a later
        // line for the same CIF layer overrides an earlier one.
        for (int i = 0; i < MAXCIFRLAYERS; i++)
            if ((mask.crm_words[i >> 5] >> (i & 31)) & 1)
                style->crs_labelType[i] = cifCurReadLayer->crl_type;
        return true;
    }
    if (strcmp(kw, "ignore") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        CIFReadLayerMask mask;
        cifParseReadLayers(argv[1], &mask);
        // Zero means that nothing was set, so "ignore" leaves alone a layer that has a labels
        // line. A labels line that comes later overwrites the -1, so labels win in either order.
        for (int i = 0; i < MAXCIFRLAYERS; i++)
            if (((mask.crm_words[i >> 5] >> (i & 31)) & 1) && style->crs_labelType[i] == 0)
                style->crs_labelType[i] = -1;
        return true;
    }
    if (strcmp(kw, "calma") == 0) {
        if (argc != 4) {
            cifWrongArgs(kw);
            return true;
        }
        // The name must already be known to this style from a layer, operation, labels or ignore
        // line, so a misspelt one is reported and not entered.
        int cifLayer = CIFReadNameToLayer(argv[1], false);
        if (cifLayer < 0) {
            TechError("Unrecognized CIF layer: \"%s\"\n", argv[1]);
            return true;
        }
        int layers[MAXCIFRLAYERS], types[MAXCIFRLAYERS];
        int nLayers = CIFParseCalmaNumbers(argv[2], layers, MAXCIFRLAYERS);
        if (nLayers < 0) return true;
        int nTypes = CIFParseCalmaNumbers(argv[3], types, MAXCIFRLAYERS);
        if (nTypes < 0) return true;
        // Reached after both lists were read without error, so a bad line leaves the table
        // unchanged. Each layer is paired with each datatype: "1,2" with "0,5" makes four entries.
        for (int i = 0; i < nLayers; i++) {
            for (int j = 0; j < nTypes; j++) {
                // Built with the same casts as the key in CIFCalmaLayerToCifLayer, so that a
                // wildcard -1 matches there. A pair given again takes the later CIF layer.
                HashWord key[2] = {(HashWord)(intptr_t)layers[i], (HashWord)(intptr_t)types[j]};
                HashFind(&style->crs_calmaTable, key)->h_value = (ClientData)(intptr_t)cifLayer;
            }
        }
        return true;
    }

    // The operations need a layer to work on.
    int opcode = 0;
    if (strcmp(kw, "and") == 0) opcode = CIFOP_AND;
    else if (strcmp(kw, "and-not") == 0) opcode = CIFOP_ANDNOT;
    else if (strcmp(kw, "or") == 0) opcode = CIFOP_OR;
    else if (strcmp(kw, "grow") == 0) opcode = CIFOP_GROW;
    else if (strcmp(kw, "shrink") == 0) opcode = CIFOP_SHRINK;
    if (cifCurReadLayer == nullptr) {
        TechError("Must define layer before specifying operations.\n");
        return true;
    }
    if (opcode == 0) {
        TechError("Unknown statement \"%s\".\n", kw);
        return true;
    }
    if (argc != 2) {
        cifWrongArgs(kw);
        return true;
    }
    if (opcode == CIFOP_GROW || opcode == CIFOP_SHRINK) {
        int distance = cifTechInt(argv[1]);
        if (distance <= 0) {
            TechError("Grow/shrink distance must be greater than zero.\n");
            return true;
        }
        // Coordinates grown by it must still fit an int.
        if (distance > CIF_COORD_LIMIT) {
            // The word itself is printed, because the number may have been held to the range of an
            // int.
            TechError("Grow/shrink distance %s is too large (at most %d).\n", argv[1],
                      CIF_COORD_LIMIT);
            return true;
        }
        cifAddReadOp(opcode, nullptr);
        // cifAddReadOp has just made the new operation the last one, so this sets its distance.
        cifCurReadOp->distance = distance;
        return true;
    }
    cifAddReadOp(opcode, argv[1]);
    return true;
}

// Replaces bad factors with 1 in each style and ends the reading. Until here the current style was
// the last one defined; now it is the first, or null if the section defined none.
void CIFReadTechFinal()
{
    for (CIFReadStyle *style = CIFReadStyleList; style != nullptr; style = style->crs_next) {
        if (style->crs_scaleFactor <= 0) {
            TechError("CIF input style \"%s\" bad scalefactor; using 1.\n", style->crs_name);
            style->crs_scaleFactor = 1;
        }
        if (style->crs_multiplier <= 0) {
            TechError("CIF input style \"%s\" bad divider; using 1.\n", style->crs_name);
            style->crs_multiplier = 1;
        }
    }
    CIFCurReadStyle = CIFReadStyleList;
    cifCurReadLayer = nullptr;
    cifCurReadOp = nullptr;
}

CIFReadStyle *CIFSetReadStyle(const char *name)
{
    return cifChooseStyle<CIFReadStyle, &CIFReadStyle::crs_name, &CIFReadStyle::crs_next>(
        CIFReadStyleList, &CIFCurReadStyle, name, "input");
}

// Multiplies each style's scale factor by a / b and leaves the divider as it is. The division
// truncates, so a factor of 5 scaled by 1 / 10 gives 0, which is reported and raised to 1.
void CIFReadTechScale(int a, int b)
{
    // The commands refuse a zero or negative factor; a call that still
    // gives one changes nothing.
    if (a <= 0 || b <= 0) return;
    for (CIFReadStyle *s = CIFReadStyleList; s != nullptr; s = s->crs_next) {
        long long v = (long long)s->crs_scaleFactor * a / b;
        if (v < 1) {
            TxError("CIF input style \"%s\" bad scalefactor; using 1.\n", s->crs_name);
            v = 1;
        }
        s->crs_scaleFactor = v > 0x7fffffff ? 0x7fffffff : (int)v;
    }
}

// For the readers: the name of a CIF layer number.
const char *cifReadLayerName(int layer)
{
    // A number outside the table, such as the -1 of a failed lookup, gives "?", so the result can
    // be printed without a test.
    return layer >= 0 && layer < cifNReadLayers ? cifReadLayers[layer] : "?";
}
