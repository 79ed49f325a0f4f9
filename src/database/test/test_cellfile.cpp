// Layout cell files: round trips, every error the reader reports, saving
// with its safe replacement and its refusals, locks, the technology probe
// and the emergency save of the terminate signal.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "database/dbFileInt.h"
#include "database/test/fileTestSupport.h"
#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

using namespace filetest;

namespace {

class CellFileTest : public FileTest {
protected:
    // The file of a cell of this test's own name.
    std::string FileOf(const char *name) const { return N(name) + ".zmx"; }

    // Writes the file and reads it into a new cell; the reader's result.
    bool Load(const char *name, const std::string &text, CellDef **pDef, std::string *err)
    {
        WriteFile(FileOf(name), text);
        CellDef *def = Unread(name);
        bool ok = false;
        std::string e = Err([&] { ok = DBCellLoad(def, nullptr, true); });
        if (err != nullptr)
            *err = e;
        *pDef = def;
        return ok;
    }

    // A leaf cell with paint of every kind, written to its file.
    CellDef *Leaf()
    {
        CellDef *leaf = NewDef("leaf");
        Paint(leaf, R(0, 0, 10, 4), "metal1");
        Paint(leaf, R(2, 2, 4, 4), "via");
        Paint(leaf, R(0, 0, 3, 3), "poly");
        Paint(leaf, R(1, 0, 2, 6), "ndiff");    // poly over ndiff: a transistor
        EXPECT_TRUE(DBCellSave(leaf, nullptr));
        return leaf;
    }
};

const char *kTech = "zamix\ntech cells\ntimestamp 100\n";

TEST_F(CellFileTest, WriteReadWriteGivesTheSameBytes)
{
    CellDef *leaf = Leaf();
    CellDef *top = NewDef("top");
    Paint(top, R(-20, -20, 30, -10), "metal2");
    Paint(top, R(-5, -5, 0, 0), "pc");
    Place(leaf, top, Translate(100, 0), "plain");
    CellUse *arr = DBCellCreateUse(leaf, "arr");
    DBMakeArray(arr, &GeoIdentityTransform, 0, 0, 3, 1, 20, 30);
    Transform turned;
    GeoTranslateTrans(&Geo90Transform, 0, 500, &turned);
    DBSetTrans(arr, &turned);
    DBLinkUseId(arr, top);
    DBPlaceCell(arr, top);
    Transform mirrored;
    GeoTranslateTrans(&GeoSidewaysTransform, -300, 7, &mirrored);
    Place(leaf, top, mirrored, nullptr);
    DBRecomputeCellBbox(top);

    // Texts the reader must not change: empty, leading and trailing blanks,
    // longer than any field, and every position.
    const std::string longText(700, 'x');
    const std::vector<std::string> texts = {"out", "", "  two blanks", "trailing  ", longText,
                                            "a b\tc", "#hash"};
    for (size_t i = 0; i < texts.size(); i++) {
        Rect r = R((int)i, 0, (int)i + (int)(i % 2), 0);
        DBPutLabel(top, &r, (int)(i % 9), texts[i].c_str(), Type("metal2"));
    }
    Rect onSpace = R(-7, -7, -7, -7);
    DBPutLabel(top, &onSpace, GEO_SOUTHWEST, "floating", TT_SPACE);
    top->cd_timestamp = 12345;
    top->cd_flags &= ~CELL_NEEDS_STAMP;
    ASSERT_TRUE(DBCellSave(top, nullptr));
    const std::string first = ReadFile(FileOf("top"));
    EXPECT_EQ(first.rfind("zamix\ntech cells\ntimestamp 12345\n", 0), 0u) << first;
    EXPECT_NE(first.find("use " + N("leaf") + " arr\narray 0 3 20 0 1 30\ntimestamp "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("\ntransform 0 1 0 -1 0 500\nbox 0 0 10 6\n"), std::string::npos);
    EXPECT_NE(first.find("\nrlabel metal2 2 0 2 0 2   two blanks\n"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 10), "<< end >>\n");

    // Read it back under another cell and write that.
    CellDef *copy = Unread("copy");
    std::string err = Err([&] { EXPECT_TRUE(DBCellLoad(copy, N("top").c_str(), false)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(copy->cd_timestamp, 12345);
    std::vector<std::string> got;
    for (Label *lab = copy->cd_labels; lab != nullptr; lab = lab->lab_next)
        got.push_back(lab->lab_text);
    std::vector<std::string> want = texts;
    want.push_back("floating");
    EXPECT_EQ(got, want);
    // Contact images on other planes are made again, though never written.
    EXPECT_EQ(AreaOf(copy, Type("pc")), 25);
    EXPECT_TRUE(SamePaint(copy, top));
    EXPECT_EQ(copy->cd_flags & (CELL_MODIFIED | CELL_FILE_INCOMPLETE), 0);

    StrDup(&copy->cd_file, nullptr);
    ASSERT_TRUE(DBCellSave(copy, N("again").c_str()));
    EXPECT_EQ(ReadFile(N("again") + ".zmx"), first);

    // The leaf, with its contact and transistor, too.
    const std::string leafText = ReadFile(FileOf("leaf"));
    EXPECT_NE(leafText.find("<< nfet >>\nrect 1 0 2 3\n"), std::string::npos) << leafText;
    CellDef *leaf2 = Unread("leaf2");
    EXPECT_TRUE(DBCellLoad(leaf2, N("leaf").c_str(), false));
    EXPECT_TRUE(SamePaint(leaf2, leaf));
    ASSERT_TRUE(DBCellSave(leaf2, N("leaf2").c_str()));
    EXPECT_EQ(ReadFile(N("leaf2") + ".zmx"), leafText);
}

struct ReadCase {
    const char *what;
    std::string body;       // after the header lines
    bool ok;
    std::string message;    // on the error stream ("" for none)
    bool whole = true;      // nothing of the file was left out
};

TEST_F(CellFileTest, ReaderReportsEveryError)
{
    const std::vector<ReadCase> cases = {
        {"good", "<< metal1 >>\nrect 0 0 5 5\n<< end >>\n", true, ""},
        {"comment lines", "# a comment\n<< metal1 >>\n#skip\nrect 0 0 5 5\n<< end >>\n", true,
         ""},
        {"unknown layer", "<< nosuch >>\nrect 0 0 9 9\n<< metal1 >>\nrect 0 0 5 5\n<< end >>\n",
         true, "Unknown layer nosuch ignored in ", false},
        {"bad rect", "<< metal1 >>\nrect 0 0 5 5\nrect 1 2 x 4\n<< end >>\n", false,
         " contained format error\n"},
        {"huge coordinate", "<< metal1 >>\nrect 0 0 5 5\nrect 0 0 99999999999 5\n<< end >>\n",
         false, "out of range"},
        {"no end in paint", "<< metal1 >>\nrect 0 0 5 5\n", false, " contained format error\n"},
        {"no end in labels", "<< metal1 >>\nrect 0 0 5 5\n<< labels >>\nrlabel metal1 0 0 0 0 0 a\n",
         false, "Expected \"use\" line but saw: rlabel"},
        {"bad rlabel",
         "<< metal1 >>\nrect 0 0 5 5\n<< labels >>\nrlabel metal1 0 0 x 0 0 a\n<< end >>\n", true,
         "Skipping bad \"rlabel\" line: rlabel metal1 0 0 x 0 0 a\n", false},
        {"bad label",
         "<< metal1 >>\nrect 0 0 5 5\n<< labels >>\nlabel metal1 0 zz 0 a\n<< end >>\n", true,
         "Skipping bad \"label\" line", false},
        {"label on unknown type",
         "<< metal1 >>\nrect 0 0 5 5\n<< labels >>\nrlabel bogus 0 0 0 0 0 hi\n<< end >>\n",
         true, "Warning: label \"hi\" attached to unknown type \"bogus\"\n", false},
        {"bad use line", "<< metal1 >>\nrect 0 0 5 5\nuse\n<< end >>\n", false,
         "Malformed \"use\" line: use\n"},
        {"not a use", "<< metal1 >>\nrect 0 0 5 5\nfoo bar\n<< end >>\n", false,
         "Expected \"use\" line but saw: foo bar\n"},
        {"bad array", "<< metal1 >>\nrect 0 0 5 5\nuse c c1\narray 1 2\n", false,
         "Malformed \"array\" line: array 1 2\n"},
        {"bad use timestamp", "<< metal1 >>\nrect 0 0 5 5\nuse c c1\ntimestamp x\n", false,
         "Malformed \"timestamp\" line: timestamp x\n"},
        {"illegal transform",
         "<< metal1 >>\nrect 0 0 5 5\nuse c c1\ntransform 1 1 0 0 1 0\nbox 0 0 1 1\n<< end >>\n",
         false, "Malformed or illegal \"transform\" line: transform 1 1 0 0 1 0\n"},
        {"bad box",
         "<< metal1 >>\nrect 0 0 5 5\nuse c c1\ntransform 1 0 0 0 1 0\nbox 0 0\n<< end >>\n",
         false, "Malformed \"box\" line: box 0 0\n"},
        // A use beyond the planes' extent cannot be placed, nor wrap silently.
        {"use box out of range",
         "<< metal1 >>\nrect 0 0 5 5\nuse far f\ntransform 1 0 0 0 1 0\n"
         "box -67108864 3 67 -2147483648\n<< end >>\n",
         false, "Use of far lies out of range"},
        {"use moved out of range",
         "<< metal1 >>\nrect 0 0 5 5\nuse far2 f\ntransform 0 1 0 -1 0 67108860\n"
         "box 0 0 10 10\n<< end >>\n",
         false, "Use of far2 lies out of range"},
        {"array out of range",
         "<< metal1 >>\nrect 0 0 5 5\nuse far3 f\narray 0 100000 1000 0 0 0\n"
         "transform 1 0 0 0 1 0\nbox 0 0 10 10\n<< end >>\n",
         false, "Use of far3 lies out of range"},
        {"number beyond int",
         "<< metal1 >>\nrect 0 0 5 5\nuse far4 f\ntransform 1 0 4294967296 0 1 0\n"
         "box 0 0 10 10\n<< end >>\n",
         false, "Malformed or illegal \"transform\" line"},
        // The degenerate box is widened first, and the box placed is checked.
        {"degenerate box widened out of range",
         "<< metal1 >>\nrect 0 0 5 5\nuse far5 c3\narray 0 3 5 0 0 0\n"
         "transform 1 0 0 0 1 0\nbox 67108858 0 0 5\n<< end >>\n",
         false, "Use of far5 lies out of range"},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const ReadCase &c = cases[i];
        std::string name = "case" + std::to_string(i);
        CellDef *def;
        std::string err;
        bool ok = Load(name.c_str(), std::string(kTech) + c.body, &def, &err);
        EXPECT_EQ(ok, c.ok) << c.what << "\n" << err;
        if (c.message.empty())
            EXPECT_EQ(err, "") << c.what;
        else
            EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
        // What came before the error stays; a cell with anything left out
        // is in memory and may not replace its file.
        EXPECT_EQ(AreaOf(def, Type("metal1")), 25) << c.what;
        EXPECT_TRUE(def->cd_flags & CELL_AVAILABLE) << c.what;
        EXPECT_EQ((def->cd_flags & CELL_FILE_INCOMPLETE) != 0, !c.ok || !c.whole) << c.what;
        EXPECT_EQ(def->cd_flags & CELL_MODIFIED, 0) << c.what;
    }
}

// A file with its rectangles in no order, overlapping, with sections of
// types that combine (poly over diffusion) and a type met twice, reads into
// the planes that painting them one by one in file order gives (as does a
// batch of them by cell and type).
TEST_F(CellFileTest, RectanglesInAnyOrderReadAsPainted)
{
    std::mt19937 rng(3);
    const char *sections[] = {"ndiff", "poly", "metal1", "ndiff", "pc", "via"};
    CellDef *painted = NewDef("painted"), *batched = NewDef("batched");
    DBPaintBatch batch;
    std::string text = kTech;
    for (const char *type : sections) {
        text += std::string("<< ") + type + " >>\n";
        for (int i = 0; i < 300; i++) {
            int x = rng() % 200, y = rng() % 200, w = 1 + rng() % 12, h = 1 + rng() % 12;
            text += "rect " + std::to_string(x) + " " + std::to_string(y) + " "
                    + std::to_string(x + w) + " " + std::to_string(y + h) + "\n";
            Rect r = R(x, y, x + w, y + h);
            DBPaintRect(painted, &r, Type(type));
            batch.addPaint(batched, r, Type(type));
        }
    }
    text += "<< end >>\n";
    batch.paint();
    EXPECT_TRUE(SamePaint(batched, painted));
    CellDef *read;
    std::string err;
    ASSERT_TRUE(Load("shuffled", text, &read, &err)) << err;
    EXPECT_GT(AreaOf(read, Type("nfet")), 0);
    EXPECT_TRUE(SamePaint(read, painted));
}

TEST_F(CellFileTest, HeaderVariants)
{
    CellDef *def;
    std::string err;
    // No technology and no timestamp: an empty cell with timestamp 0.
    EXPECT_TRUE(Load("bare", "zamix\n<< end >>\n", &def, &err));
    EXPECT_EQ(def->cd_timestamp, 0);
    EXPECT_NE(err.find("\"" + N("bare") + "\" has a zero timestamp; it should be written out\n"
                       "    to establish a correct timestamp.\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(def->cd_flags & CELL_NEEDS_STAMP);

    EXPECT_FALSE(Load("first", "notzamix\ntech cells\n<< end >>\n", &def, &err));
    EXPECT_NE(err.find("First line in file must be \"zamix\"; instead saw: notzamix\n"),
              std::string::npos);
    EXPECT_FALSE(Load("tech", "zamix\ntech\n<< end >>\n", &def, &err));
    EXPECT_NE(err.find("Malformed \"tech\" line: tech\n"), std::string::npos);
    EXPECT_FALSE(Load("empty", "", &def, &err));

    EXPECT_TRUE(Load("scale", "zamix\ntech cells\nmaxlabscale x\ntimestamp 7\n<< end >>\n", &def,
                     &err));
    EXPECT_NE(err.find("Expected maxlabscale but got: maxlabscale x\n"), std::string::npos);
    EXPECT_EQ(def->cd_timestamp, 7);
    EXPECT_TRUE(Load("stamp", "zamix\ntech cells\ntimestamp\n<< end >>\n", &def, &err));
    EXPECT_NE(err.find("Expected timestamp but got: timestamp\n"), std::string::npos);
    // A stamp beyond an int is refused, not wrapped.
    EXPECT_TRUE(Load("bigstamp", "zamix\ntech cells\ntimestamp 99999999999\n<< end >>\n", &def,
                     &err));
    EXPECT_NE(err.find("Expected timestamp but got: timestamp 99999999999\n"), std::string::npos);
    EXPECT_EQ(def->cd_timestamp, 0);

    // Another technology: reported, the cell stays empty, and its file is
    // not replaced by that empty cell.
    EXPECT_FALSE(Load("other", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 5 5\n"
                               "<< end >>\n",
                      &def, &err));
    EXPECT_EQ(err, "Cell " + N("other") + " has wrong technology scmos\n");
    EXPECT_TRUE(def->cd_flags & CELL_AVAILABLE);
    EXPECT_EQ(AreaOf(def, Type("metal1")), 0);
    EXPECT_TRUE(def->cd_flags & CELL_FILE_INCOMPLETE);
}

TEST_F(CellFileTest, PaintSectionsDetails)
{
    CellDef *def;
    std::string err;
    // A zero-wide rectangle is skipped; a contact gets its images; blanks
    // and tabs between numbers; text after the numbers is ignored.
    ASSERT_TRUE(Load("paint",
                     std::string(kTech)
                         + "<< metal1 >>\nrect 3 0 3 9\nrect -5\t-6  7 8 trailing words\n"
                           "<< pc >>\nrect 20 20 22 22\n<< end >>\n",
                     &def, &err))
        << err;
    EXPECT_EQ(AreaOf(def, Type("metal1")), 12 * 14);
    TileType pc = Type("pc");
    EXPECT_EQ(AreaOf(def, pc), 4);
    CellDef *painted = NewDef("painted");
    Paint(painted, R(-5, -6, 7, 8), "metal1");
    Paint(painted, R(20, 20, 22, 22), "pc");
    EXPECT_TRUE(SamePaint(def, painted));

    // Progress every 10000 rectangles.
    std::string text = kTech + std::string("<< metal2 >>\n");
    for (int i = 0; i < 20000; i++)
        text += "rect " + std::to_string(2 * i) + " 0 " + std::to_string(2 * i + 1) + " 1\n";
    text += "<< end >>\n";
    WriteFile(FileOf("many"), text);
    CellDef *many = Unread("many");
    std::string out = Out([&] { EXPECT_TRUE(DBCellLoad(many, nullptr, true)); });
    EXPECT_EQ(out, N("many") + ": 10000 rects\n" + N("many") + ": 20000 rects\n");
    EXPECT_EQ(AreaOf(many, Type("metal2")), 20000);

    // The file ends right after the first character of a line.
    EXPECT_FALSE(Load("cut", std::string(kTech) + "<< metal1 >>\nrect 0 0 5 5\n<", &def, &err));
    EXPECT_EQ(err, "File " + N("cut") + " contained format error\n");
    EXPECT_EQ(AreaOf(def, Type("metal1")), 25);
}

TEST_F(CellFileTest, UseBlocks)
{
    CellDef *child = NewDef("child");
    Paint(child, R(0, 0, 10, 10), "metal1");
    child->cd_timestamp = 50;
    CellDef *def;
    std::string err;
    std::string uses = "use " + N("child") + " a\ntimestamp 50\ntransform 1 0 0 0 1 0\n"
                       "box 0 0 10 10\n"
                       "use " + N("child") + " a\ntimestamp 50\ntransform 1 0 100 0 1 0\n"
                       "box 0 0 10 10\n"
                       "use " + N("child") + "\narray 0 2 20 0 0 0\ntimestamp 50\n"
                       "transform 0 -1 0 1 0 0\nbox 0 0 10 10\n"
                       "use " + N("fresh") + " f\ntimestamp 9\ntransform 1 0 0 0 1 0\n"
                       "box 5 5 5 8\n";
    std::string out = Out([&] {
        EXPECT_TRUE(Load("parent", std::string(kTech) + uses + "<< end >>\n", &def, &err)) << err;
    });
    // The identifier met twice is made unique; a missing one is made.
    EXPECT_NE(err.find("Duplicate instance-id for cell " + N("child") + " (a) will be renamed\n"),
              std::string::npos)
        << err;
    std::vector<std::string> ids;
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<std::string> *)cd)->push_back(use->cu_id);
            return 0;
        },
        (ClientData)&ids);
    ASSERT_EQ(ids.size(), 4u);
    int prefixed = 0;
    for (const std::string &id : ids)
        if (id.rfind(N("child") + "_", 0) == 0)
            prefixed++;
    EXPECT_EQ(prefixed, 2) << ids[0] << " " << ids[1] << " " << ids[2] << " " << ids[3];
    // A child not yet known is made with the box the parent knew, adjusted
    // when degenerate.
    CellDef *fresh = DBCellFindDef(N("fresh").c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(Same(fresh->cd_bbox, R(5, 5, 6, 8))) << Str(fresh->cd_bbox);
    EXPECT_EQ(fresh->cd_timestamp, 9);
    EXPECT_NE(out.find("Subcell has degenerate bounding box: 5 5 5 8\nAdjusting bounding box of "
                       "subcell "
                       + N("fresh") + " of " + N("parent") + " to 5 5 6 8\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fresh->cd_flags & CELL_AVAILABLE);
    EXPECT_EQ(def->cd_flags & (CELL_MODIFIED | CELL_NEEDS_STAMP), 0);

    // A use of a cell that holds the one being read is dropped.
    CellDef *outer = NewDef("outer");
    CellDef *inner = Unread("inner");
    Place(inner, outer);
    WriteFile(FileOf("inner"), std::string(kTech) + "use " + N("outer")
                                   + " o\ntimestamp 0\ntransform 1 0 0 0 1 0\nbox 0 0 1 1\n"
                                     "<< end >>\n");
    out = Out([&] { EXPECT_TRUE(DBCellLoad(inner, nullptr, true)); });
    EXPECT_NE(out.find("Subcells are used circularly!\nIgnoring subcell " + N("outer") + " of "
                       + N("inner") + ".\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(DBEnumUses(inner, [](CellUse *, ClientData) -> int { return 1; }, nullptr), 0);
}

// Near the coordinate limits: paint reaching the planes' edge is read and
// released whole (the leak checker sees the rest); a child that grows so
// that its use would reach beyond the extent is held within it and
// reported.
TEST_F(CellFileTest, CellsNearTheCoordinateLimits)
{
    CellDef *edge;
    std::string err;
    ASSERT_TRUE(Load("edge", std::string(kTech) + "<< metal1 >>\nrect 0 0 67108858 334\n<< end >>\n",
                     &edge, &err))
        << err;
    EXPECT_EQ(AreaOf(edge, Type("metal1")), 67108858L * 334);
    DBCellDeleteDef(edge);

    WriteFile(FileOf("grown"), std::string(kTech) + "<< metal1 >>\nrect 0 0 10000000 334\n"
                                                    "<< end >>\n");
    CellDef *parent;
    ASSERT_TRUE(Load("holder",
                     std::string(kTech) + "use " + N("grown") + " g\ntimestamp 1\n"
                         "transform 1 0 60000000 0 1 0\nbox 0 0 1 1\n<< end >>\n",
                     &parent, &err))
        << err;
    CellDef *grown = DBCellFindDef(N("grown").c_str());
    ASSERT_NE(grown, nullptr);
    // Its stamp differs from the parent's record: its box is recomputed.
    Out([&] {
        err = Err([&] {
            EXPECT_TRUE(DBCellLoad(grown, nullptr, true));
            DBFixTimestamps();
        });
    });
    EXPECT_NE(err.find("Use g of " + N("grown") + " in " + N("holder")
                       + " reaches beyond the coordinate limit"),
              std::string::npos)
        << err;
    EXPECT_TRUE(Same(grown->cd_bbox, R(0, 0, 10000000, 334))) << Str(grown->cd_bbox);
    CellUse *use = grown->cd_parents;
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(Same(use->cu_bbox, R(60000000, 0, TiPlaneRect.r_xtop, 334))) << Str(use->cu_bbox);
    EXPECT_TRUE(Same(parent->cd_bbox, use->cu_bbox)) << Str(parent->cd_bbox);
    DBCellDeleteDef(parent);
    DBCellDeleteDef(grown);
}

TEST_F(CellFileTest, MissingFileIsReportedOnce)
{
    CellDef *def = Unread("gone");
    std::string err = Err([&] { EXPECT_FALSE(DBCellLoad(def, nullptr, true)); });
    EXPECT_EQ(err, "Cell " + N("gone") + " couldn't be found\n");
    EXPECT_TRUE(def->cd_flags & CELL_AVAILABLE);
    EXPECT_TRUE(def->cd_flags & CELL_NOT_FOUND);
    ASSERT_NE(def->cd_file, nullptr);
    EXPECT_EQ(std::string(def->cd_file), FileOf("gone"));
    err = Err([&] { EXPECT_TRUE(DBCellLoad(def, nullptr, true)); });
    EXPECT_EQ(err, "");

    // Named files and recorded files have their own message.
    CellDef *named = Unread("named");
    err = Err([&] { EXPECT_FALSE(DBCellLoad(named, "elsewhere", false)); });
    EXPECT_EQ(err, "File elsewhere.zmx couldn't be found\n");
    CellDef *recorded = Unread("recorded");
    StrDup(&recorded->cd_file, "sub/r.zmx");
    err = Err([&] { EXPECT_FALSE(DBCellLoad(recorded, nullptr, true)); });
    EXPECT_EQ(err, "File sub/r.zmx couldn't be found\n");
}

TEST_F(CellFileTest, CellsAreFoundAlongTheLibraryPath)
{
    ASSERT_EQ(mkdir("lib", 0777), 0);
    WriteFile("lib/" + FileOf("libcell"), std::string(kTech) + "<< metal1 >>\nrect 0 0 2 2\n"
                                                               "<< end >>\n");
    StrDup(&libraryPath, "lib");
    CellDef *def = Unread("libcell");
    EXPECT_TRUE(DBCellLoad(def, nullptr, true));
    EXPECT_EQ(std::string(def->cd_file), "lib/" + FileOf("libcell"));
    EXPECT_EQ(AreaOf(def, Type("metal1")), 4);
}

TEST_F(CellFileTest, SaveNames)
{
    CellDef *c = NewDef("c");
    Paint(c, R(0, 0, 1, 1), "metal1");
    ASSERT_TRUE(DBCellSave(c, nullptr));
    EXPECT_TRUE(Exists(FileOf("c")));
    EXPECT_EQ(std::string(c->cd_file), FileOf("c"));
    EXPECT_EQ(c->cd_flags & CELL_MODIFIED, 0);

    ASSERT_TRUE(DBCellSave(c, N("d").c_str()));
    EXPECT_TRUE(Exists(FileOf("d")));
    EXPECT_EQ(std::string(c->cd_file), FileOf("d"));
    ASSERT_TRUE(DBCellSave(c, FileOf("d").c_str()));
    EXPECT_TRUE(Exists(FileOf("d") + ".zmx"));
    // Later saves go to the recorded file.
    Paint(c, R(5, 5, 6, 6), "metal1");
    ASSERT_TRUE(DBCellSave(c, nullptr));
    EXPECT_NE(ReadFile(FileOf("d") + ".zmx").find("rect 5 5 6 6"), std::string::npos);
    // Only the files asked for: no temporary file is left behind.
    EXPECT_EQ(ListDir(dir).size(), 3u);

    // A name with a colon is a file name, not a search path.
    ASSERT_TRUE(DBCellSave(c, "a:b"));
    EXPECT_TRUE(Exists("a:b.zmx"));
    EXPECT_FALSE(Exists("a"));

    // A change after the last stamp is saved with a complaint.
    std::string out = Out([&] { EXPECT_TRUE(DBCellSave(c, nullptr)); });
    EXPECT_EQ(out, "Zamix error: writing out-of-date timestamp for " + N("c") + ".\n");
}

TEST_F(CellFileTest, IncompleteCellIsNotWrittenOverItsFile)
{
    const std::string text = std::string(kTech)
                             + "<< metal1 >>\nrect 0 0 5 5\n<< metal2 >>\nrect 0 0 x\n"
                               "rect 9 9 10 10\n<< end >>\n";
    CellDef *def;
    EXPECT_FALSE(Load("broken", text, &def, nullptr));
    Paint(def, R(20, 20, 21, 21), "metal1");

    std::string err = Err([&] { EXPECT_FALSE(DBCellSave(def, nullptr)); });
    EXPECT_EQ(err, "Cell " + N("broken") + " was not read completely from " + FileOf("broken")
                       + ", so it is not written over that file.\nSave it under another name.\n");
    // The same file by its own name, or spelt another way, is refused too.
    EXPECT_FALSE(DBCellSave(def, N("broken").c_str()));
    EXPECT_FALSE(DBCellSave(def, ("./" + N("broken")).c_str()));
    EXPECT_EQ(ReadFile(FileOf("broken")), text);
    EXPECT_TRUE(def->cd_flags & CELL_MODIFIED);

    // Another name takes it, and from then on it is an ordinary cell.
    ASSERT_TRUE(DBCellSave(def, N("rescued").c_str()));
    EXPECT_EQ(def->cd_flags & CELL_FILE_INCOMPLETE, 0);
    EXPECT_NE(ReadFile(FileOf("rescued")).find("rect 20 20 21 21"), std::string::npos);
    EXPECT_TRUE(DBCellSave(def, nullptr));
    EXPECT_EQ(ReadFile(FileOf("broken")), text);

    // Of another technology, likewise.
    const std::string other = "zamix\ntech scmos\n<< end >>\n";
    EXPECT_FALSE(Load("other", other, &def, nullptr));
    EXPECT_FALSE(DBCellSave(def, nullptr));
    EXPECT_EQ(ReadFile(FileOf("other")), other);
}

TEST_F(CellFileTest, TextsTheFormatCannotHoldAreRefused)
{
    CellDef *def = NewDef("nl");
    Paint(def, R(0, 0, 1, 1), "metal1");
    ASSERT_TRUE(DBCellSave(def, nullptr));
    const std::string before = ReadFile(FileOf("nl"));
    Rect r = R(0, 0, 0, 0);
    DBPutLabel(def, &r, 0, "two\nlines", Type("metal1"));
    std::string err = Err([&] { EXPECT_FALSE(DBCellSave(def, nullptr)); });
    EXPECT_NE(err.find("holds a line break"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(FileOf("nl")), before);
    EXPECT_TRUE(def->cd_flags & CELL_MODIFIED);
}

TEST_F(CellFileTest, SaveKeepsPermissionsAndReplacesTheFileWhole)
{
    CellDef *def = NewDef("perm");
    Paint(def, R(0, 0, 1, 1), "metal1");
    ASSERT_TRUE(DBCellSave(def, nullptr));
    ASSERT_EQ(chmod(FileOf("perm").c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(FileOf("perm").c_str(), &before), 0);
    Paint(def, R(3, 3, 4, 4), "metal1");
    ASSERT_TRUE(DBCellSave(def, nullptr));
    struct stat after;
    ASSERT_EQ(stat(FileOf("perm").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // A new file, put in place whole.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{FileOf("perm")});
}

// Runs fn in a child process; its exit status.
template <typename F> int InChild(F fn)
{
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        int code = fn();
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(CellFileTest, FailedWriteLeavesTheOriginalUntouched)
{
    CellDef *def = NewDef("big");
    Paint(def, R(0, 0, 1, 1), "metal1");
    ASSERT_TRUE(DBCellSave(def, nullptr));
    const std::string before = ReadFile(FileOf("big"));
    for (int i = 0; i < 2000; i++) {
        Rect r = R(4 * i, 10, 4 * i + 2, 12);
        DBPaintRect(def, &r, Type("metal2"));
    }

    // Files may not grow past 200 bytes here: the write fails part-way.
    int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {200, 200};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string err = Err([&] { DBCellSave(def, nullptr); });
        bool failed = err.find("Warning: I/O error in writing file\n") != std::string::npos;
        return (failed && (def->cd_flags & CELL_MODIFIED)) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(FileOf("big")), before);
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{FileOf("big")});
}

TEST_F(CellFileTest, NoNewFileBesideItWritesInPlace)
{
    // A name so long that no temporary name fits beside it: the file itself
    // is written over, longer or shorter than before.
    std::string longName = N("x");
    longName += std::string(250 - longName.size(), 'n');
    CellDef *def = DBCellCreateDef(longName.c_str(), nullptr);
    DBCellSetAvail(def);
    for (int i = 0; i < 50; i++)
        Paint(def, R(4 * i, 0, 4 * i + 2, 2), "metal1");
    std::string file = longName + ".zmx";
    // Nothing is made there: an empty file is filled.
    std::string err = Err([&] { EXPECT_FALSE(DBCellSave(def, nullptr)); });
    EXPECT_NE(err.find(file + ": No such file or directory"), std::string::npos) << err;
    WriteFile(file, "");
    ASSERT_TRUE(DBCellSave(def, nullptr));
    const std::string big = ReadFile(file);
    EXPECT_NE(big.find("rect 196 0 198 2\n<< end >>\n"), std::string::npos);
    DBCellDeleteDef(def);

    CellDef *small = DBCellCreateDef(longName.c_str(), nullptr);
    EXPECT_TRUE(DBCellLoad(small, nullptr, true));
    DBEraseRect(small, &TiPlaneRect, Type("metal1"));
    Paint(small, R(0, 0, 1, 1), "metal1");
    ASSERT_TRUE(DBCellSave(small, nullptr));
    const std::string now = ReadFile(file);
    EXPECT_LT(now.size(), big.size());
    EXPECT_NE(now.find("<< metal1 >>\nrect 0 0 1 1\n<< end >>\n"), std::string::npos) << now;
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{file});
}

TEST_F(CellFileTest, ReadOnlyDirectoryAndFile)
{
    CellDef *def = NewDef("ro");
    Paint(def, R(0, 0, 1, 1), "metal1");
    ASSERT_EQ(mkdir("locked", 0777), 0);
    ASSERT_TRUE(DBCellSave(def, ("locked/" + N("ro")).c_str()));
    std::string file = "locked/" + FileOf("ro");
    Paint(def, R(5, 5, 6, 6), "metal1");

    // In a directory where no file may be made, the file is written in
    // place; the privileged user is refused nothing, so the test runs as
    // someone else then.
    int status = InChild([&] {
        if (geteuid() == 0) {
            if (chown(dir.c_str(), 65534, 65534) != 0 || chown("locked", 65534, 65534) != 0
                || chown(file.c_str(), 65534, 65534) != 0 || setgid(65534) != 0
                || setuid(65534) != 0)
                return 2;
        }
        if (chmod("locked", 0555) != 0)
            return 3;
        if (!DBCellSave(def, nullptr))
            return 4;
        std::string text = ReadFile(file);
        if (text.find("rect 5 5 6 6") == std::string::npos)
            return 5;
        // A file that may not be written is refused, and stays as it was.
        if (chmod(file.c_str(), 0444) != 0)
            return 6;
        Paint(def, R(8, 8, 9, 9), "metal1");
        std::string err = Err([&] {
            if (DBCellSave(def, nullptr))
                exit(7);
        });
        if (err.find(file + ": Permission denied") == std::string::npos)
            return 8;
        if (ReadFile(file) != text)
            return 9;
        return ListDir("locked").size() == 1 ? 0 : 10;
    });
    EXPECT_EQ(status, 0);

    // Read from a file that may not be written: the cell is read-only.
    ASSERT_EQ(chmod("locked", 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    CellDef *again = Unread("again");
    EXPECT_TRUE(DBCellLoad(again, ("locked/" + N("ro")).c_str(), true));
    EXPECT_TRUE(again->cd_flags & CELL_READ_ONLY);
    std::string out = Out([&] { EXPECT_FALSE(DBCellSave(again, nullptr)); });
    EXPECT_EQ(out, "File " + file + " is locked by another user or is read_only and cannot be "
                                    "written\n");
}

TEST_F(CellFileTest, LockedCellIsReadOnly)
{
    WriteFile(FileOf("held"), std::string(kTech) + "<< metal1 >>\nrect 0 0 2 2\n<< end >>\n");
    std::string out = Out([] { flock_init(); });
    // Another editor on another host holds the cell.
    WriteFile("flock_list/" + FileOf("held") + ".lock",
              "host: elsewhere pid: 4242 \nUSER: someone ZAMIXID: x\nPWD: /far\n"
              "TDstamp: Mon Jan  1 00:00:00 2024\n");
    CellDef *def = Unread("held");
    out = Out([&] { EXPECT_TRUE(DBCellLoad(def, nullptr, true)); });
    EXPECT_NE(out.find("Warning: cell <" + N("held") + "> from file " + FileOf("held")
                       + " is not writeable\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(def->cd_flags & CELL_READ_ONLY);
    Paint(def, R(5, 5, 6, 6), "metal1");
    out = Out([&] { EXPECT_FALSE(DBCellSave(def, nullptr)); });
    EXPECT_NE(out.find("is locked by another user or is read_only and cannot be written"),
              std::string::npos);
    EXPECT_EQ(ReadFile(FileOf("held")).find("rect 5 5"), std::string::npos);

    // A cell of this editor's own is locked for the others and written.
    CellDef *mine = NewDef("mine");
    Paint(mine, R(0, 0, 1, 1), "metal1");
    ASSERT_TRUE(DBCellSave(mine, nullptr));
    CellDef *reread = Unread("reread");
    EXPECT_TRUE(DBCellLoad(reread, N("mine").c_str(), true));
    EXPECT_FALSE(reread->cd_flags & CELL_READ_ONLY);
    flock_remove_all();
    flock_reset();
}

TEST_F(CellFileTest, TechnologyProbe)
{
    struct Case {
        const char *text;
        const char *tech;   // none: no technology
    };
    const Case cases[] = {
        {"zamix\ntech scmos\n", "scmos"},
        {"zamix\ntech   nmos  \ntimestamp 1\n", "nmos"},
        {"zamix\ntech\n", nullptr},
        {"zamix\ntech   \n", nullptr},
        {"zamixx\ntech scmos\n", nullptr},
        {"zamix\n<< end >>\n", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        WriteFile(FileOf("probe"), c.text);
        const char *got = DBFileTechName(N("probe").c_str());
        if (c.tech == nullptr)
            EXPECT_EQ(got, nullptr) << c.text;
        else
            EXPECT_STREQ(got, c.tech) << c.text;
    }
    EXPECT_EQ(DBFileTechName(N("nowhere").c_str()), nullptr);
}

TEST_F(CellFileTest, TimestampMismatchOfAChild)
{
    WriteFile(FileOf("kid"), "zamix\ntech cells\ntimestamp 200\n<< metal1 >>\nrect 0 0 30 30\n"
                             "<< end >>\n");
    WriteFile(FileOf("mom"), std::string(kTech) + "use " + N("kid")
                                 + " k\ntimestamp 100\ntransform 1 0 0 0 1 0\nbox 0 0 10 10\n"
                                   "<< end >>\n");
    Out([] { DBFixTimestamps(); });   // what earlier tests left
    CellDef *mom = Unread("mom");
    ASSERT_TRUE(DBCellLoad(mom, nullptr, true));
    CellDef *kid = DBCellFindDef(N("kid").c_str());
    ASSERT_NE(kid, nullptr);
    EXPECT_TRUE(Same(kid->cd_bbox, R(0, 0, 10, 10)));
    EXPECT_TRUE(DBCellLoad(kid, nullptr, true));
    EXPECT_EQ(kid->cd_timestamp, 200);
    std::string out = Out([] { DBFixTimestamps(); });
    EXPECT_EQ(out, "Processing timestamp mismatches: " + N("kid") + ".\n");
    EXPECT_TRUE(Same(kid->cd_bbox, R(0, 0, 30, 30))) << Str(kid->cd_bbox);
    EXPECT_TRUE(mom->cd_flags & CELL_CHILD_STAMPS_CHANGED);
}

TEST_F(CellFileTest, EmergencySave)
{
    ASSERT_EQ(mkdir("lib", 0777), 0);
    WriteFile("lib/" + FileOf("a"), std::string(kTech) + "<< metal1 >>\nrect 0 0 2 2\n"
                                                         "<< end >>\n");
    CellDef *a = Unread("a");
    StrDup(&a->cd_file, ("lib/" + FileOf("a")).c_str());
    ASSERT_TRUE(DBCellLoad(a, nullptr, true));
    Paint(a, R(4, 4, 5, 5), "metal1");
    CellDef *c = NewDef("c");           // never saved: named after the cell
    Paint(c, R(0, 0, 1, 1), "metal2");
    CellDef *quiet = NewDef("quiet");   // unchanged: not written
    quiet->cd_flags &= ~(CELL_MODIFIED | CELL_NEEDS_STAMP);
    CellDef *hidden = NewDef("__hidden");
    hidden->cd_flags |= CELL_INTERNAL;
    Paint(hidden, R(0, 0, 1, 1), "metal1");
    CellDef *ro = NewDef("ro");         // read-only: its copy is written all the same
    Paint(ro, R(0, 0, 3, 3), "metal1");
    ro->cd_flags |= CELL_READ_ONLY;

    DBEmergencySave();
    EXPECT_NE(ReadFile("lib/" + FileOf("a") + ".save.zmx").find("rect 4 4 5 5"),
              std::string::npos);
    EXPECT_EQ(ReadFile("lib/" + FileOf("a")).find("rect 4 4"), std::string::npos);
    EXPECT_TRUE(Exists(N("c") + ".save.zmx"));
    EXPECT_TRUE(Exists(N("ro") + ".save.zmx"));
    EXPECT_FALSE(Exists(N("quiet") + ".save.zmx"));
    EXPECT_FALSE(Exists(N("__hidden") + ".save.zmx"));
}

TEST_F(CellFileTest, TerminateSignalWritesTheChangedCells)
{
    CellDef *def = NewDef("term");
    Paint(def, R(0, 0, 7, 7), "metal1");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // An editor between commands: it waits, and saves on the signal.
        SigSetEmergencySave([](ClientData) { DBEmergencySave(); }, nullptr);
        SigInit();
        sigset_t term, old;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, &old);
        if (write(ready[1], "r", 1) != 1)
            _exit(3);
        for (int i = 0; i < 600; i++) {
            sigsuspend(&old);
            SigCheckTerminate();
        }
        _exit(2);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(ready[0]);
    close(ready[1]);

    CellDef *back = Unread("back");
    ASSERT_TRUE(DBCellLoad(back, N("term.save").c_str(), false));
    EXPECT_EQ(AreaOf(back, Type("metal1")), 49);
    EXPECT_NE(back->cd_timestamp, 0);
}

}  // namespace
