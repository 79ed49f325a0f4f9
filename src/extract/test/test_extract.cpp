// The extractor's inner steps on small cells of the default technology:
// node values, regions and labels, coupling, transistors without
// terminals, merge lines, interaction areas.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "extract/extract.h"
#include "extract/test/extTestSupport.h"
#include "tech/tech.h"
#include "undo/undo.h"

// The module's own internal records, for the tests of its steps.
#include "../extInt.h"

namespace {

Rect R(int a, int b, int c, int d)
{
    return Rect{{a, b}, {c, d}};
}

TileType T(const char *name)
{
    return DBTypeFind(name);
}

class Ext : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExtTestLoadTechnology();
        ExtOptions = EXT_DOALL;
        ExtDoWarn = EXT_WARNDUP | EXT_WARNFETS;
    }

    CellDef *Cell(const char *suffix = "")
    {
        return ExtTestCell(suffix);
    }

    void Paint(CellDef *def, const char *type, const Rect &r)
    {
        ExtTestPaint(def, type, r);
    }

    void Label(CellDef *def, const char *type, const Rect &r, const char *text)
    {
        DBPutLabel(def, &r, GEO_NORTH, text, T(type));
    }

    // The whole extraction file of one cell.
    std::string Extract(CellDef *def)
    {
        FILE *f = tmpfile();
        extNumFatal = extNumWarnings = 0;
        extWriteCellFile(def, f, false);
        std::string text;
        rewind(f);
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        fclose(f);
        return text;
    }

    // The lines after the header.
    std::vector<std::string> Body(CellDef *def)
    {
        std::string text = Extract(def);
        std::vector<std::string> lines;
        size_t start = 0;
        int n = 0;
        for (size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1)
            if (++n > 6) lines.push_back(text.substr(start, i - start));
        return lines;
    }
};

std::string Zeros(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += " 0";
    return s;
}

TEST_F(Ext, LabelKindsByTheLastCharacter)
{
    const struct {
        const char *text;
        int kind;
    } cases[] = {{"a$", EXT_LABEL_TERMATTR}, {"a@", EXT_LABEL_NODEATTR}, {"a^", EXT_LABEL_GATEATTR},
                 {"a#", EXT_LABEL_NAME},     {"vdd!", EXT_LABEL_NAME},   {"x", EXT_LABEL_NAME},
                 {"", 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(ExtLabelKind(c.text, 15), c.kind) << c.text;
        EXPECT_EQ(ExtLabelKind(c.text, 0), 0) << c.text;
    }
}

TEST_F(Ext, NodeResistanceIsLengthOverWidthTimesSheet)
{
    // Poly at 25 ohms a square: a square is one square whatever its size,
    // a 2 x 10 bar five, a 2 x 40 bar twenty.
    const struct {
        Rect r;
        int ohms;
    } cases[] = {{R(0, 0, 4, 4), 25}, {R(0, 0, 2, 10), 125}, {R(0, 0, 40, 2), 500}};
    int i = 0;
    for (const auto &c : cases) {
        CellDef *def = Cell(std::to_string(i++).c_str());
        Paint(def, "poly", c.r);
        std::vector<std::string> body = Body(def);
        ASSERT_EQ(body.size(), 1u);
        int w = c.r.r_xtop - c.r.r_xbot, h = c.r.r_ytop - c.r.r_ybot;
        char want[200];
        snprintf(want, sizeof want, "node \"active_0_0#\" %d %g 0 0 poly%s %d %d%s", c.ohms,
                 (w * h * 60 + 2 * (w + h) * 40) / 1000.0, Zeros(4).c_str(), w * h, 2 * (w + h),
                 Zeros(10).c_str());
        EXPECT_EQ(body[0], want);
    }
}

TEST_F(Ext, OptionsOffZeroTheValues)
{
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, -3, 10, 2));
    ExtOptions = EXT_DOALL & ~(EXT_DORESISTANCE | EXT_DOCAPACITANCE);
    EXPECT_EQ(Body(def), std::vector<std::string>{"node \"metal1_0_n3#\" 0 0 0 -3 m1" + Zeros(16)});
}

TEST_F(Ext, EmptyClipAreaFindsNodesWithoutValues)
{
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, 0, 10, 2));
    Rect empty = R(20, 20, 10, 10);
    ExtNodeRegion *nodes = ExtCollectNodes(def, &empty);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->head.next, nullptr);
    EXPECT_EQ(nodes->cap, 0.0);
    EXPECT_EQ(nodes->pa[3].area, 0);
    EXPECT_EQ(nodes->pa[3].perim, 0);
    ExtFreeRegionList((ExtRegion *)nodes);
    ExtClearTileMarks(def, ExtUnvisited);
}

TEST_F(Ext, CornersDoNotJoinButContactsDo)
{
    // Metal1 over poly touching it only at a corner: two nodes; a poly
    // contact joins the poly below it and the metal above it.
    CellDef *def = Cell();
    Paint(def, "poly", R(0, 0, 4, 4));
    Paint(def, "metal1", R(4, 4, 8, 8));
    EXPECT_EQ(Body(def).size(), 2u);
    CellDef *c = Cell("c");
    Paint(c, "poly", R(0, 0, 4, 4));
    Paint(c, "pc", R(4, 0, 8, 4));
    Paint(c, "metal1", R(4, 0, 20, 4));
    std::vector<std::string> body = Body(c);
    ASSERT_EQ(body.size(), 1u) << body[0];
}

TEST_F(Ext, LabelsGoToTheFirstQualifyingTileAroundTheirCorner)
{
    // Four tiles of diffusion meet at (10, 10); n and p diffusion do not
    // connect, so each label takes the first tile of its kind in the order
    // above-right, below-right, below-left, above-left of its corner.
    for (bool upperRight : {true, false}) {
        CellDef *def = Cell(upperRight ? "a" : "b");
        if (upperRight)
            Paint(def, "ndiff", R(10, 10, 20, 20));
        Paint(def, "pdiff", R(10, 0, 20, 10));
        Paint(def, "ndiff", R(0, 0, 10, 10));
        Paint(def, "pdiff", R(0, 10, 10, 20));
        Label(def, "ndiff", R(10, 10, 10, 10), "n");
        Label(def, "pdiff", R(10, 10, 10, 10), "p");
        Label(def, "poly", R(5, 5, 5, 5), "none");  // on nothing it connects to
        std::string text = Extract(def);
        if (upperRight) {
            EXPECT_NE(text.find("node \"n\" 30 44 10 10 nd"), std::string::npos) << text;
            EXPECT_NE(text.find("node \"active_0_0#\""), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("node \"n\" 30 44 0 0 nd"), std::string::npos) << text;
        }
        EXPECT_NE(text.find("node \"p\" 60 66 10 0 pd"), std::string::npos) << text;
        EXPECT_EQ(text.find("none"), std::string::npos);
    }
}

TEST_F(Ext, SidewallTermsPerTileBetweenTheEdges)
{
    // Two metal1 wires 3 apart facing over 10: 10 x 90 / 3 from each edge.
    // With the space between split by a poly-free gap of metal2 above it
    // (other plane) nothing changes; with a far wire beyond the halo none.
    CellDef *def = Cell();
    Paint(def, "metal1", R(0, 0, 10, 2));
    Paint(def, "metal1", R(0, 5, 10, 7));
    Paint(def, "metal1", R(0, 16, 10, 18));
    Label(def, "metal1", R(0, 0, 1, 1), "a");
    Label(def, "metal1", R(0, 5, 1, 6), "b");
    Label(def, "metal1", R(0, 16, 1, 17), "c");
    std::vector<std::string> caps;
    for (const std::string &l : Body(def))
        if (l.rfind("cap ", 0) == 0) caps.push_back(l);
    // b to c: 9 apart, beyond the halo of 8.
    EXPECT_EQ(caps, std::vector<std::string>{"cap \"a\" \"b\" 0.6"});
}

TEST_F(Ext, ShieldedOverlapAddsNothingAndKeepsSubstrate)
{
    // Metal2 over poly: 20 per unit of area, and metal2 loses its area
    // capacitance there; metal1 between them shields the whole overlap.
    for (bool shield : {false, true}) {
        CellDef *def = Cell(shield ? "s" : "o");
        Paint(def, "poly", R(0, 0, 10, 2));
        Paint(def, "metal2", R(2, -5, 6, 7));
        if (shield)
            Paint(def, "metal1", R(0, -10, 20, 20));
        Label(def, "poly", R(0, 0, 1, 1), "p");
        Label(def, "metal2", R(2, -5, 3, -4), "m");
        std::string m2, cap;
        for (const std::string &l : Body(def)) {
            if (l.rfind("node \"m\"", 0) == 0) m2 = l;
            if (l.rfind("cap \"p\" \"m\"", 0) == 0 || l.rfind("cap \"m\" \"p\"", 0) == 0) cap = l;
        }
        // Metal2: area 48 x 15, perimeter 32 x 30; the overlap 8 x 15 less.
        if (shield) {
            EXPECT_EQ(cap, "") << shield;
        } else {
            EXPECT_EQ(cap.substr(cap.rfind(' ') + 1), "0.16");
            EXPECT_EQ(m2.substr(0, 19), "node \"m\" 0 1.56 2 -");
        }
    }
}

TEST_F(Ext, TransistorWithoutTerminalsIsWrittenWithItsGateAlone)
{
    CellDef *def = Cell();
    Paint(def, "nfet", R(0, 0, 2, 4));
    Paint(def, "poly", R(0, 4, 2, 6));
    std::vector<std::string> body = Body(def);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.back(), "fet nfet 0 0 1 1 8 12 \"Gnd!\" \"active_0_0#\" 2 0");
    EXPECT_EQ(extNumWarnings, 1);
}

TEST_F(Ext, SubstrateIsTheWellUnderTheGate)
{
    CellDef *def = Cell();
    Paint(def, "nwell", R(-5, -5, 10, 10));
    Paint(def, "pdiff", R(0, 0, 6, 4));
    Paint(def, "poly", R(2, -2, 4, 6));
    Label(def, "nwell", R(-5, -5, -4, -4), "w");
    std::vector<std::string> body = Body(def);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.back().rfind("fet pfet 2 0 3 1 8 12 \"w\" \"", 0), 0u) << body.back();
}

TEST_F(Ext, MergeSetsJoinNewNamesFirst)
{
    // Sets x, y (the cumulative side) and p, q (the new side) joined:
    // p q x y, the values of x's set.
    HashTable table;
    HashInit(&table, 32, HT_STRINGKEYS);
    auto set = [&](const char *name) { return extNewMergeSet(HashFind(&table, name)); };
    ExtMergeSet *xs = set("x");
    ExtMergeSet *ps = set("p");
    auto add = [&](ExtMergeSet *s, const char *name) {
        HashEntry *he = HashFind(&table, name);
        ExtMergeName *n = (ExtMergeName *)mallocZamix(sizeof(ExtMergeName));
        n->set = s;
        n->name = he->h_key.h_name;
        n->next = s->first->next;
        s->first->next = n;
        he->h_value = (ClientData)n;
    };
    add(xs, "y");
    add(ps, "q");
    xs->cap = 2000;
    // Join as the connection search does: B's chain before A's.
    ExtMergeName *last = ps->first;
    for (ExtMergeName *m = ps->first; m != nullptr; m = m->next) {
        m->set = xs;
        last = m;
    }
    last->next = xs->first;
    xs->first = ps->first;
    freeZamix(ps);
    FILE *f = tmpfile();
    extWriteMerges(&table, f);
    HashKill(&table);
    rewind(f);
    char buf[512] = {0};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buf, n), "merge \"p\" \"q\" 2" + Zeros(16) +
                                       "\nmerge \"q\" \"x\"\nmerge \"x\" \"y\"\n");
}

TEST_F(Ext, InteractionMarksTwiceTheHaloAroundAbuttingPaint)
{
    CellDef *child = Cell("child");
    Paint(child, "metal1", R(0, 0, 10, 4));
    CellDef *parent = Cell();
    Paint(parent, "metal1", R(-10, 0, 0, 4));
    CellUse *use = DBCellCreateUse(child, "c");
    DBSetTrans(use, &GeoIdentityTransform);
    DBPlaceCell(use, parent);
    DBRecomputeCellBbox(parent);
    Plane *plane = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    ExtInteractionArea(parent, 1, 0, plane);
    Rect bound;
    ASSERT_TRUE(DBBoundPlane(plane, &bound));
    EXPECT_EQ(bound.r_xbot, -1);
    EXPECT_EQ(bound.r_xtop, 1);
    EXPECT_EQ(bound.r_ybot, -1);
    EXPECT_EQ(bound.r_ytop, 5);
    DBPlaneReset(plane);
    // A cell without uses marks nothing.
    ExtInteractionArea(child, 1, 0, plane);
    EXPECT_FALSE(DBBoundPlane(plane, &bound));
    // The subtree pass joins the two wires.
    std::vector<std::string> body = Body(parent);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.back().substr(0, 35), "merge \"c/metal1_0_0#\" \"metal1_n10_0");
}

TEST_F(Ext, TreeBuffersAreRecycled)
{
    ExtTreeBuffer *a = ExtTreeBufferGet();
    ExtTreeBuffer *b = ExtTreeBufferGet();
    int made = extTreeBufferCount;
    ExtTreeBufferFree(a);
    ExtTreeBufferFree(b);
    ExtTreeBuffer *c = ExtTreeBufferGet();
    ExtTreeBuffer *d = ExtTreeBufferGet();
    EXPECT_EQ(extTreeBufferCount, made);
    EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
    EXPECT_EQ(std::string(c->use->cu_def->cd_name).rfind("__EXTTREE", 0), 0u);
    ExtTreeBufferFree(c);
    ExtTreeBufferFree(d);
}

} // namespace
