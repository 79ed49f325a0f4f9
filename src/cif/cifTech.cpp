// cif: the "cifoutput" technology section.  Each style names its CIF
// layers, the operations that compute each from paint types and earlier
// layers, the scale from layout units to CIF units, the GDS-II numbers of
// each layer and the layer of each type's labels.  A bad line is reported
// and has no effect; it never fails the technology.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cif/cifInt.h"

#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Builds the list of output styles from the section's lines and derives from each style the
// figures that generating its layers needs. CIFTechInit has to come first, since it makes the
// empty style that CIFTechLine fills. CIFTechLine passes layers and operations to helpers that
// append to the current layer, and CIFTechFinal checks the styles and computes growths, halo and
// hierarchy sets. The static pointers below carry the state from one line to the next. A layer is
// known by its index in its style, and an operation can name just the layers made before it, so
// single passes over the layers are enough.
CIFStyle *CIFStyleList = nullptr;
CIFStyle *CIFCurStyle = nullptr;

// While the section is read: the style being defined, its current layer,
// that layer's last operation and whether it has a "labels" line; the last
// layer made, for the check that it holds material.
static CIFStyle *cifTechStyle = nullptr;
static CIFLayer *cifTechLayer = nullptr;
static CIFOp *cifTechOp = nullptr;
static bool cifGotLabels = false;
// Kept apart from cifTechLayer, which a refused layer line or a new style clears while the last
// layer still waits for its check.
static CIFLayer *cifLastLayer = nullptr;
static bool cifLastGotLabels = false;

// Appends a zeroed style at the tail, so the list keeps the order of the section.
static CIFStyle *cifNewStyle()
{
    CIFStyle *style = (CIFStyle *)callocZamix(sizeof(CIFStyle));
    // Layer 0 is a real index, so -1 has to mark a type whose labels have no layer; the zero of
    // the allocation would send them to the first layer.
    for (int t = 0; t < TT_MAXTYPES; t++) style->cs_labelLayer[t] = -1;
    CIFStyle **tail = &CIFStyleList;
    while (*tail != nullptr) tail = &(*tail)->cs_next;
    *tail = style;
    return style;
}

// Starts afresh with one nameless style, which is both the current style and the one being
// defined, so CIFTechLine can use cifTechStyle without a null test.
void CIFTechInit()
{
    // The old styles are kept aside, not freed: the design-rule checker may
    // still hold one.
    static std::vector<CIFStyle *> *retired = new std::vector<CIFStyle *>;
    // Storing the head is enough, because the rest of the old list stays reachable through
    // cs_next.
    if (CIFStyleList != nullptr) retired->push_back(CIFStyleList);
    CIFStyleList = nullptr;
    TTMaskSetOnlyType(&CIFSolidBits, 1);
    cifTechStyle = CIFCurStyle = cifNewStyle();
    // These may still point into the old styles; an operation ahead of the first layer line would
    // otherwise be added to a retired layer.
    cifTechLayer = nullptr;
    cifTechOp = nullptr;
    cifGotLabels = false;
    cifLastLayer = nullptr;
    cifLastGotLabels = false;
}

// The value of a number word as atoi reads it, held to the range of an int.
static int cifTechNumber(const char *word)
{
    // strtoll saturates instead of overflowing, so "3000000000" comes out as 2147483647. A word
    // without digits gives 0, which the callers that need a positive number refuse. The lower
    // bound leaves out the least int, so the result can be negated.
    long long v = strtoll(word, nullptr, 10);
    return (int)std::clamp(v, -0x7fffffffLL, 0x7fffffffLL);
}

// A distance: beyond the span of the CIF planes every distance has the
// same effect, so it is held to that span, where sums of distances and
// coordinates cannot overflow.
static int cifTechDistance(const char *word)
{
    return std::clamp(cifTechNumber(word), -0x7fffffe, 0x7fffffe);
}

static void cifWrongArgs(const char *keyword)
{
    TechError("Wrong number of arguments in cif %s statement\n"
              "Do you have a space in a list of layers?\n\n",
              keyword);
}

// Sorts the names of a comma list into paint types and CIF layers of the style. Either output may
// be null, and names of that kind then count as unrecognized. A name that is both a paint type and
// a CIF layer is refused as ambiguous. After a bad name the rest of the list is still read, so the
// masks hold the good names.
void cifParseTypeList(const char *list, CIFStyle *style, TileTypeBitMask *types,
                      TileTypeBitMask *layers, bool spaceOK)
{
    if (types != nullptr) TTMaskZero(types);
    if (layers != nullptr) TTMaskZero(layers);
    const char *p = list;
    while (*p != '\0') {
        while (*p == ',') p++;
        const char *end = strchr(p, ',');
        if (end == nullptr) end = p + strlen(p);
        // Commas were skipped above, so an empty word means the end of the string: "a,,b," yields
        // a and b.
        if (end == p) break;
        std::string name(p, end - p);
        p = end;

        TileTypeBitMask m;
        // A lookup that is skipped gets -2, which the tests below treat as no such paint type,
        // while -1 means ambiguous.
        int r = types != nullptr ? DBTypeFindAll(name.c_str(), &m) : -2;
        TileTypeBitMask named;
        TTMaskZero(&named);
        bool any = false, beyond = false;
        if (layers != nullptr) {
            for (int i = 0; i < style->cs_nLayers; i++) {
                CIFLayer *layer = style->cs_layers[i];
                // The layer being defined is passed over, so that an operation reads earlier
                // layers and not its own; cifComputeDistances relies on this. Layers may share a
                // name, and then the earlier ones are marked together.
                if (layer == cifTechLayer || strcmp(layer->cl_name, name.c_str()) != 0) continue;
                // The mask has TT_MAXTYPES bits, so a layer with a higher index cannot be marked
                // and is noted for a message of its own.
                if (i < TT_MAXTYPES) {
                    TTMaskSetType(&named, i);
                    any = true;
                } else {
                    beyond = true;
                }
            }
        }
        if (r == -1 || (r >= 0 && any)) {
            TechError("Ambiguous layer (type) \"%s\".\n", name.c_str());
        } else if (r >= 0) {
            if (r == TT_SPACE && !spaceOK)
                TechError("\"Space\" layer not permitted in CIF rules.\n");
            else
                TTMaskSetMask(types, &m);
        } else if (any) {
            TTMaskSetMask(layers, &named);
        } else if (beyond) {
            TechError("CIF layer \"%s\" is past the first %d, which operations can read.\n",
                      name.c_str(), TT_MAXTYPES);
        } else {
            TechError("Unrecognized layer (type) \"%s\".\n", name.c_str());
        }
    }
}

// The last layer made is checked when the next one is made and when the
// section ends.
static void cifCheckLastLayer()
{
    // A labels line counts as content, so a layer with labels and no operations passes.
    if (cifLastLayer != nullptr && cifLastLayer->cl_ops == nullptr && !cifLastGotLabels)
        TechError("Layer \"%s\" contains no material.\n", cifLastLayer->cl_name);
}

// With no current layer, the operation, labels, calma and min-width lines that follow are reported
// and not applied to the layer before the refused line.
static void cifNoCurrentLayer()
{
    cifTechLayer = nullptr;
    cifTechOp = nullptr;
    cifGotLabels = false;
}

// Appends at the tail so the operations stay in the order of the section, on which the running
// totals in cifComputeDistances depend. There must be a current layer.
static void cifAppendOp(CIFOp *op)
{
    if (cifTechOp == nullptr)
        cifTechLayer->cl_ops = op;
    else
        cifTechOp->next = op;
    cifTechOp = op;
}

// Starts a new layer. A temporary one takes an index like the others, so later operations can read
// it by name. A list as the third word is short for an "or" operation: "layer X a,b" builds the
// same as "layer X" followed by "or a,b".
static bool cifLayerLine(CIFStyle *style, int argc, char *argv[], bool temp)
{
    if (style->cs_nLayers >= MAXCIFLAYERS) {
        TechError("Can't handle more than %d CIF layers.\n", MAXCIFLAYERS);
        TechError("Your local Zamix wizard can fix this.\n");
        cifNoCurrentLayer();
        return true;
    }
    if (argc != 2 && argc != 3) {
        cifWrongArgs(argv[0]);
        cifNoCurrentLayer();
        return true;
    }
    // Has to run before cifLastLayer and cifLastGotLabels are overwritten below.
    cifCheckLastLayer();
    CIFLayer *layer = (CIFLayer *)callocZamix(sizeof(CIFLayer));
    layer->cl_name = StrDup(nullptr, argv[1]);
    layer->cl_flags = temp ? CIF_TEMP : 0;
    // Zero is a valid Calma number, so -1 marks a layer that was given none.
    layer->cl_calmaLayer = layer->cl_calmaType = -1;
    style->cs_layers[style->cs_nLayers++] = layer;
    // Set before the list is parsed, because the new layer is already in the style and would
    // otherwise be found under its own name.
    cifLastLayer = cifTechLayer = layer;
    cifTechOp = nullptr;
    cifGotLabels = cifLastGotLabels = false;
    if (argc == 3) {
        CIFOp *op = (CIFOp *)callocZamix(sizeof(CIFOp));
        op->opcode = CIFOP_OR;
        cifParseTypeList(argv[2], style, &op->paintMask, &op->cifMask, false);
        cifAppendOp(op);
    }
    return true;
}

// A whole word of digits, 0 to 200.
static bool cifCalmaNumber(const char *word, int *value)
{
    // The limit of three characters keeps atoi from overflowing. "063" is accepted as 63, while
    // "0063" and "-1" are refused.
    if (*word == '\0' || strlen(word) > 3) return false;
    for (const char *p = word; *p != '\0'; p++)
        if (*p < '0' || *p > '9') return false;
    *value = atoi(word);
    // A number over the limit has already been stored here, so the caller may use the value only
    // when the result is true.
    return *value <= MAXCIFLAYERS;
}

// Bloat operations: the types, then pairs of a neighbour list and a
// distance.  FALSE when the operation is not to be kept.
static bool cifBloatOp(CIFStyle *style, CIFOp *op, int argc, char *argv[])
{
    // The keyword and the types take two words and the rest come in pairs, so argc must be even
    // and at least 4.
    if (argc < 4 || (argc - 2) % 2 != 0) {
        cifWrongArgs(argv[0]);
        return false;
    }
    // With no layer mask passed, a CIF layer name is reported as unrecognized: a bloat starts from
    // paint alone.
    cifParseTypeList(argv[1], style, &op->paintMask, nullptr, false);
    // Collects the bloated types and the named neighbours for the plane test at the end.
    TileTypeBitMask all = op->paintMask;
    for (int i = 2; i + 1 < argc; i += 2) {
        TileTypeBitMask neighbours;
        if (strcmp(argv[i], "*") == 0) {
            // Not added to the collected types, because "*" covers types of all planes and the
            // plane test would then fail.
            TTMaskSetAll(&neighbours);
        } else {
            TileTypeBitMask named;
            // The layer mask is passed so that a CIF layer name gets its own message instead of
            // "unrecognized"; its bits are not used further.
            cifParseTypeList(argv[i], style, &neighbours, &named, true);
            if (!TTMaskIsZero(&named)) TechError("Can't use templayers in bloat statement.\n");
            TTMaskSetMask(&all, &neighbours);
        }
        int distance = cifTechDistance(argv[i + 1]);
        // The other two bloats keep a negative distance. For bloat-or it becomes 0 and the rest of
        // the line still counts.
        if (op->opcode == CIFOP_BLOAT && distance < 0) {
            TechError("Bloat-or distances must not be negative.\n");
            distance = 0;
        }
        // The distances are indexed by neighbour type, and a later pair overrides an earlier one:
        // "* 2 a 5" gives 5 for a and 2 for the others.
        for (int t = 0; t < TT_MAXTYPES; t++)
            if (TTMaskHasType(&neighbours, t)) op->params[t] = distance;
    }
    // Done after the pairs, since "*" or a neighbour list may have covered the bloated types
    // themselves; between those the distance is 0.
    for (int t = 0; t < TT_MAXTYPES; t++)
        if (TTMaskHasType(&op->paintMask, t)) op->params[t] = 0;
    bool onePlane = false;
    for (int p = 0; p < MAXPLANES && !onePlane; p++) {
        TileTypeBitMask outside;
        // What remains of the collected types once those of plane p are taken away; if nothing
        // remains, one plane holds them all.
        TTMaskClearMask3(&outside, &all, &DBPlaneTypes[p]);
        onePlane = TTMaskIsZero(&outside);
    }
    // Reported, but the operation is kept.
    if (!onePlane) TechError("Not all bloat layers fall in the same plane.\n");
    return true;
}

// Fills params with border, size, separation and grid, in that order, and returns false when the
// operation is to be dropped. It reads op->opcode, so the caller sets that first.
static bool cifSquaresOp(CIFOp *op, int argc, char *argv[])
{
    bool grid = op->opcode == CIFOP_SQUARES_G;
    int *params = op->params;
    // Plain squares carry a grid of 0; squares-grid falls back to 1 when the line gives no grid.
    params[3] = grid ? 1 : 0;
    if (argc == 2) {
        int size = cifTechDistance(argv[1]);
        if (size <= 0 || size % 2 != 0) {
            TechError("Squares must have positive even sizes.\n");
            return false;
        }
        // The form with one number derives the rest: size 20 gives border 10, size 20 and
        // separation 20. The border is half the size, which is why an odd size is refused.
        params[0] = size / 2;
        params[1] = size;
        params[2] = size;
        return true;
    }
    // A fifth word is the grid, which is accepted for squares-grid alone.
    if (argc != 4 && !(grid && argc == 5)) {
        cifWrongArgs(argv[0]);
        return false;
    }
    params[0] = cifTechDistance(argv[1]);
    params[1] = cifTechDistance(argv[2]);
    params[2] = cifTechDistance(argv[3]);
    if (argc == 5) params[3] = cifTechDistance(argv[4]);
    if (params[0] < 0) {
        TechError("Square border must not be negative.\n");
        return false;
    }
    if (params[1] <= 0) {
        TechError("Squares must have positive sizes.\n");
        return false;
    }
    if (params[2] <= 0) {
        TechError("Square separation must be positive.\n");
        return false;
    }
    if (grid && params[3] <= 0) {
        TechError("Square grid must be positive.\n");
        return false;
    }
    return true;
}

static const struct {
    const char *keyword;
    int opcode;
} cifOpKeywords[] = {
    {"and", CIFOP_AND},           {"or", CIFOP_OR},
    {"grow", CIFOP_GROW},         {"shrink", CIFOP_SHRINK},
    {"bloat-or", CIFOP_BLOAT},    {"squares", CIFOP_SQUARES},
    {"bloat-max", CIFOP_BLOATMAX}, {"bloat-min", CIFOP_BLOATMIN},
    {"and-not", CIFOP_ANDNOT},    {"squares-grid", CIFOP_SQUARES_G},
};

// Turns one line into an operation at the end of the current layer's list. The operation is filled
// in before it is linked, so a refused one can be freed without touching the list.
static void cifOperationLine(CIFStyle *style, int argc, char *argv[])
{
    if (cifTechLayer == nullptr) {
        TechError("Must define layer before specifying operation.\n");
        return;
    }
    // Zero stands for no match, so no operation code in the table may be zero.
    int opcode = 0;
    for (const auto &k : cifOpKeywords)
        if (strcmp(argv[0], k.keyword) == 0) opcode = k.opcode;
    if (opcode == 0) {
        TechError("Unknown statement \"%s\".\n", argv[0]);
        return;
    }
    CIFOp *op = (CIFOp *)callocZamix(sizeof(CIFOp));
    op->opcode = opcode;
    bool keep = true;
    switch (opcode) {
    case CIFOP_AND:
    case CIFOP_OR:
    case CIFOP_ANDNOT:
        if (argc != 2) {
            cifWrongArgs(argv[0]);
            keep = false;
        } else {
            // Bad names are reported, yet the operation is kept with whatever names were good.
            cifParseTypeList(argv[1], style, &op->paintMask, &op->cifMask, false);
        }
        break;
    case CIFOP_GROW:
    case CIFOP_SHRINK:
        if (argc != 2) {
            cifWrongArgs(argv[0]);
            keep = false;
        } else if ((op->distance = cifTechDistance(argv[1])) <= 0) {
            TechError("Grow/shrink distance must be greater than zero.\n");
            keep = false;
        }
        break;
    case CIFOP_BLOAT:
    case CIFOP_BLOATMAX:
    case CIFOP_BLOATMIN: keep = cifBloatOp(style, op, argc, argv); break;
    // Of the codes in cifOpKeywords, the two for squares are what is left here.
    default: keep = cifSquaresOp(op, argc, argv); break;
    }
    if (keep)
        cifAppendOp(op);
    else
        freeZamix(op);
}

// Handles one line, with the keyword in argv[0]; a keyword not tested here goes to
// cifOperationLine. The result is true after an error as well, since errors are passed on through
// TechError.
bool CIFTechLine(const char *, int argc, char *argv[])
{
    if (argc <= 0) return true;
    const char *kw = argv[0];
    CIFStyle *style = cifTechStyle;

    if (strcmp(kw, "style") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        // The first style line names the style that CIFTechInit made, and a later one appends a
        // new style. A statement ahead of any style line names that first style "default", so a
        // style line after it starts a second one.
        if (style->cs_name != nullptr) {
            cifTechStyle = style = cifNewStyle();
            cifNoCurrentLayer();
        }
        style->cs_name = StrDup(nullptr, argv[1]);
        return true;
    }
    if (style->cs_name == nullptr) style->cs_name = StrDup(nullptr, "default");

    if (strcmp(kw, "scalefactor") == 0) {
        if (argc != 2 && argc != 3) {
            cifWrongArgs(kw);
            return true;
        }
        int n = cifTechNumber(argv[1]);
        style->cs_scaleFactor = n;
        // A reducer of 0 makes cifCheckReducer skip the style, and the factor may then be odd: 25
        // is accepted with "calmaonly" and refused without it.
        if (argc == 3 && strcmp(argv[2], "calmaonly") == 0) {
            style->cs_reducer = 0;
            if (n <= 0) {
                TechError("Scalefactor must be positive integer.\n");
                style->cs_scaleFactor = 0;
            }
            return true;
        }
        // A third word that is no number reads as 0, which is reported below and replaced by 1.
        style->cs_reducer = argc == 3 ? cifTechNumber(argv[2]) : 1;
        if (n <= 0 || n % 2 != 0) {
            TechError("Scalefactor must be positive even integer.\n");
            // The zero makes CIFTechFinal report the style and fall back to a factor of 1.
            style->cs_scaleFactor = 0;
        }
        if (style->cs_reducer <= 0) {
            TechError("Reducer must be positive integer.\n");
            style->cs_reducer = 1;
        }
        return true;
    }
    if (strcmp(kw, "stepsize") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        style->cs_stepsize = cifTechDistance(argv[1]);
        if (style->cs_stepsize <= 0) {
            TechError("Step size must be positive integer.\n");
            // Zero is also what a style without a stepsize line holds.
            style->cs_stepsize = 0;
        }
        return true;
    }
    if (strcmp(kw, "layer") == 0 || strcmp(kw, "templayer") == 0)
        return cifLayerLine(style, argc, argv, kw[0] == 't');
    if (strcmp(kw, "labels") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        if (cifTechLayer == nullptr) {
            TechError("Must define layer before giving labels it holds.\n");
            return true;
        }
        if (cifTechLayer->cl_flags & CIF_TEMP)
            TechError("Why are you attaching labels to a temporary layer?\n");
        TileTypeBitMask mask;
        DBParseTypeList(argv[1], &mask);
        // A current layer is the last one of its style, so cs_nLayers - 1 is its index. A type
        // named again under a later layer moves to that layer.
        for (int t = 0; t < TT_MAXTYPES; t++)
            if (TTMaskHasType(&mask, t)) style->cs_labelLayer[t] = style->cs_nLayers - 1;
        cifGotLabels = cifLastGotLabels = true;
        return true;
    }
    if (strcmp(kw, "calma") == 0) {
        if (argc != 3) {
            cifWrongArgs(kw);
            return true;
        }
        if (cifTechLayer == nullptr) {
            TechError("Must define layers before giving their Calma types.\n");
            return true;
        }
        if (cifTechLayer->cl_flags & CIF_TEMP)
            TechError("Why assign a Calma number to a temporary layer?\n");
        int layer, type;
        // Both words are tested before either number is stored, so a bad line leaves an earlier
        // pair as it was.
        if (!cifCalmaNumber(argv[1], &layer) || !cifCalmaNumber(argv[2], &type)) {
            TechError("Calma layer and type numbers must be 0 to %d.\n", MAXCIFLAYERS);
            return true;
        }
        cifTechLayer->cl_calmaLayer = layer;
        cifTechLayer->cl_calmaType = type;
        return true;
    }
    if (strcmp(kw, "min-width") == 0) {
        if (argc != 2) {
            cifWrongArgs(kw);
            return true;
        }
        if (cifTechLayer == nullptr) {
            TechError("Must define layers before assigning a minimum width.\n");
            return true;
        }
        cifTechLayer->cl_minWidth = cifTechDistance(argv[1]);
        style->cs_hasMinWidth = 1;
        return true;
    }
    cifOperationLine(style, argc, argv);
    return true;
}

// ---- the final pass ----

// The reducer divides the scale factor twice and every distance.
static void cifCheckReducer(CIFStyle *style)
{
    int reducer = style->cs_reducer;
    // Reducer 0 comes with "calmaonly"; it must leave here because the remainders below would
    // divide by zero.
    if (reducer <= 0) return;
    // With reducer 10, a scale factor of 100 passes because 20 divides it, while 90 is reported.
    if (style->cs_scaleFactor % (2 * reducer) != 0)
        TechError("2*reducer for %s CIF must divide %s.\n", style->cs_name,
                  "evenly into scalefactor");
    for (int i = 0; i < style->cs_nLayers; i++) {
        for (CIFOp *op = style->cs_layers[i]->cl_ops; op != nullptr; op = op->next) {
            bool ok = op->distance % reducer == 0;
            // Distances that an operation does not use are zero from the allocation and pass, so
            // one test fits all the operations.
            for (int t = 0; t < TT_MAXTYPES && ok; t++) ok = op->params[t] % reducer == 0;
            if (!ok) {
                TechError("Reducer for %s CIF doesn't divide distances evenly.\n",
                          style->cs_name);
                // One message per style is enough, so the search ends at the first distance that
                // fails.
                return;
            }
        }
    }
}

static bool cifIsBloat(int opcode)
{
    return opcode == CIFOP_BLOAT || opcode == CIFOP_BLOATMAX || opcode == CIFOP_BLOATMIN;
}

// The halo from the largest growth of any layer.
static void cifComputeHalo(CIFStyle *style)
{
    int most = 0;
    for (int i = 0; i < style->cs_nLayers; i++)
        most = std::max({most, style->cs_layers[i]->cl_growDist,
                         style->cs_layers[i]->cl_shrinkDist});
    // Converts from CIF units to layout units; the 1 makes up for what the division drops. A
    // largest distance of 150 with factor 100 gives 300 / 100 + 1 = 4. The scale factor must be
    // positive.
    style->cs_halo = (int)(2LL * most / style->cs_scaleFactor) + 1;
}

// Finds how far the operations can move the edges of each layer, including what it inherits from
// the layers it reads. Each grow, shrink or bloat-or adds its distance to a running total: if
// layer A grows by 100, then "or A" and "grow 50" in layer B give 150.
static void cifComputeDistances(CIFStyle *style)
{
    for (int i = 0; i < style->cs_nLayers; i++) {
        CIFLayer *layer = style->cs_layers[i];
        long long grow = 0, shrink = 0;
        for (CIFOp *op = layer->cl_ops; op != nullptr; op = op->next) {
            // Layers read earlier layers, so the totals of the ones read here have already been
            // computed.
            for (int j = 0; j < i && j < TT_MAXTYPES; j++) {
                if (!TTMaskHasType(&op->cifMask, j)) continue;
                // The largest total counts, not the sum, because the growths of separate inputs do
                // not add up: a total of 150 that meets a layer with 200 becomes 200.
                grow = std::max<long long>(grow, style->cs_layers[j]->cl_growDist);
                shrink = std::max<long long>(shrink, style->cs_layers[j]->cl_shrinkDist);
            }
            if (op->opcode == CIFOP_GROW) {
                grow += op->distance;
            } else if (op->opcode == CIFOP_SHRINK) {
                shrink += op->distance;
            } else if (op->opcode == CIFOP_BLOAT) {
                // The distance depends on the neighbour type, so the largest one is taken as the
                // worst case.
                int most = *std::max_element(op->params, op->params + TT_MAXTYPES);
                int least = *std::min_element(op->params, op->params + TT_MAXTYPES);
                if (most > 0) grow += most;
                if (least < 0) shrink -= least;
            }
        }
        // The cap keeps the halo within an int: twice 0x3fffffff plus 1 is 0x7fffffff, even at
        // scale factor 1.
        layer->cl_growDist = (int)std::min(grow, 0x3fffffffLL);
        layer->cl_shrinkDist = (int)std::min(shrink, 0x3fffffffLL);
    }
}

// The layers that must be generated hierarchically, and the paint they
// read, from the last layer to the first.
static void cifComputeHierarchy(CIFStyle *style)
{
    TTMaskZero(&style->cs_hierLayers);
    TTMaskZero(&style->cs_hierTypes);
    TileTypeBitMask images;
    TTMaskZero(&images);
    // Going backwards, a layer has been marked by the later layers that read it before its own
    // turn comes, so the mark passes down a whole chain of layers.
    for (int i = std::min(style->cs_nLayers, TT_MAXTYPES) - 1; i >= 0; i--) {
        CIFLayer *layer = style->cs_layers[i];
        bool hier = TTMaskHasType(&style->cs_hierLayers, i);
        // A layer built from "or", "grow" and squares alone is not hierarchical by itself, but may
        // have been marked by a layer that reads it.
        for (CIFOp *op = layer->cl_ops; op != nullptr && !hier; op = op->next)
            hier = op->opcode == CIFOP_AND || op->opcode == CIFOP_SHRINK ||
                   op->opcode == CIFOP_ANDNOT || cifIsBloat(op->opcode);
        if (!hier) continue;
        TTMaskSetType(&style->cs_hierLayers, i);
        for (CIFOp *op = layer->cl_ops; op != nullptr; op = op->next) {
            TTMaskSetMask(&style->cs_hierLayers, &op->cifMask);
            TTMaskSetMask(&style->cs_hierTypes, &op->paintMask);
            if (!cifIsBloat(op->opcode)) continue;
            for (int t = TT_MAGNET; t < TT_MAXTYPES; t++) {
                // A type with the same distance as type 0 makes no difference of its own. With "*"
                // as the sole neighbour list this drops all but the bloated types.
                if (op->params[t] == op->params[0]) continue;
                if (t < DBNumUserLayers)
                    TTMaskSetType(&style->cs_hierTypes, t);
                else
                    TTMaskSetType(&images, t);
            }
        }
    }
    // A contact image stands for the contacts it carries.
    for (int t = DBNumUserLayers; t < DBNumTypes; t++)
        if (TTMaskHasType(&style->cs_hierTypes, t)) TTMaskSetType(&images, t);
    // Types numbered from DBNumUserLayers up are images. For each one collected, the user layers
    // whose table entry includes it are added to the paint to be read.
    for (int t = DBNumUserLayers; t < TT_MAXTYPES; t++) {
        if (!TTMaskHasType(&images, t)) continue;
        for (int s = TT_MAGNET; s < DBNumUserLayers; s++)
            if (TTMaskHasType(&DBLayerTypeMaskTbl[s], t)) TTMaskSetType(&style->cs_hierTypes, s);
    }
}

// Completes the styles after the last line. The order in the loop matters: the halo needs the
// growths from cifComputeDistances and divides by a scale factor that must be positive by then.
void CIFTechFinal()
{
    CIFStyle *first = CIFStyleList;
    // A first style still without a name means that no statement was accepted, so there are no
    // layers to check and just the scale factor needs a usable value.
    if (first != nullptr && first->cs_name == nullptr) {
        first->cs_scaleFactor = 1;
        return;
    }
    cifCheckLastLayer();
    cifNoCurrentLayer();
    // Cleared so that the same layer is not reported a second time.
    cifLastLayer = nullptr;
    for (CIFStyle *style = CIFStyleList; style != nullptr; style = style->cs_next) {
        if (style->cs_scaleFactor <= 0) {
            TechError("No valid scale factor was given for %s CIF.\n", style->cs_name);
            style->cs_scaleFactor = 1;
            continue;
        }
        cifCheckReducer(style);
        cifComputeDistances(style);
        cifComputeHalo(style);
        cifComputeHierarchy(style);
    }
}

// ---- choosing and scaling styles ----

CIFStyle *CIFSetOutputStyle(const char *name)
{
    // The member pointers let one template search this list and the list of input styles.
    return cifChooseStyle<CIFStyle, &CIFStyle::cs_name, &CIFStyle::cs_next>(
        CIFStyleList, &CIFCurStyle, name, "output");
}

// Marks the layers of the current output style that bear this name, since a name may occur more
// than once. If none does, the mask stays empty, the valid names are printed and the result is
// false.
bool CIFNameToMask(const char *name, TileTypeBitMask *mask)
{
    TTMaskZero(mask);
    CIFStyle *style = CIFCurStyle;
    bool found = false;
    // The null test sits in the loop condition so that a missing style also ends in the error
    // message below.
    for (int i = 0; style != nullptr && i < style->cs_nLayers && i < TT_MAXTYPES; i++) {
        if (strcmp(style->cs_layers[i]->cl_name, name) != 0) continue;
        TTMaskSetType(mask, i);
        found = true;
    }
    if (found) return true;
    TxError("CIF name \"%s\" doesn't exist in style \"%s\".\n", name,
            style != nullptr && style->cs_name != nullptr ? style->cs_name : "");
    TxError("The valid CIF layer names are: ");
    for (int i = 0; style != nullptr && i < style->cs_nLayers; i++)
        TxError(i == 0 ? "%s" : ", %s", style->cs_layers[i]->cl_name);
    TxError(".\n");
    return false;
}

int CIFCurrentScale()
{
    return CIFCurStyle != nullptr ? CIFCurStyle->cs_scaleFactor : 1;
}

// Multiplies the scale factor of each style by a / b. With 1 and 2 a factor of 100 becomes 50, and
// a halo of 4 that came from a distance of 150 becomes 300 / 50 + 1 = 7.
void CIFTechOutputScale(int a, int b)
{
    // The command refuses a zero or negative factor; a call that still
    // gives one changes nothing.
    if (a <= 0 || b <= 0) return;
    for (CIFStyle *s = CIFStyleList; s != nullptr; s = s->cs_next) {
        // The product is formed in 64 bits to avoid overflow, and the division truncates: 100
        // scaled by 1 / 3 gives 33.
        long long v = (long long)s->cs_scaleFactor * a / b;
        if (v < 1) {
            TxError("CIF output style \"%s\" bad scalefactor; using 1.\n", s->cs_name);
            // The factor must not reach 0, because cifComputeHalo divides by it.
            v = 1;
        }
        s->cs_scaleFactor = (int)std::min(v, 0x7fffffffLL);
        // The distances stay in CIF units: in layout units they reach
        // farther or less far, and so does the halo.
        cifComputeHalo(s);
    }
}
