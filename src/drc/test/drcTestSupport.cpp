/*
 * Gives the checker's tests one technology per process, rules read from strings, cells to paint
 * and place, and the violations as a list. DrcTest::SetUp calls LoadTechnology before each test,
 * but the loading happens once, so the cell table and the rules outlive a test. A test therefore
 * reads its own rules with ReadRules and names its cells through N. CheckAll then hands Collect to
 * the checker, which fills the vector that the test compares.
 */
#include "drc/test/drcTestSupport.h"

#include <sstream>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace drctest {

std::string Str(const Rect &r)
{
    std::ostringstream s;
    s << "(" << r.r_xbot << "," << r.r_ybot << " " << r.r_xtop << "," << r.r_ytop << ")";
    return s.str();
}

TileType Type(const char *name)
{
    TileType t = DBTypeFind(name);
    EXPECT_GE(t, 0) << name;
    return t;
}

void LoadTechnology(const char *name, void (*extractSection)())
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work is done, so a load that fails is not tried again by the next test; later
    // calls return at once, whatever name they give.
    loaded = true;
    // The sections of start-up; those of other modules without procedures,
    // and optional, so that the test technology may leave them out.
    TechInit();
    DBTechAddClients([] {
        TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                      true);
    });
    for (const char *section : {"cifoutput", "cifinput", "mzrouter"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    if (extractSection != nullptr)
        extractSection();
    else
        TechAddClient("extract", nullptr, nullptr, nullptr, 0, nullptr, true);
    for (const char *section : {"wiring", "router", "plowing", "plot"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    std::string path = name != nullptr ? std::string(ZAMIX_SOURCE_DIR) + "/" + name
                                       : std::string(ZAMIX_SOURCE_DIR) + "/src/drc/test/fixtures/drctest";
    // On failure ASSERT_TRUE returns from this function, so none of the tables below is set up
    // without a technology.
    ASSERT_TRUE(TechLoad(path.c_str()));
    DBCellTableInit();
    DBUndoInit();
    UndoInit();
    DRCInit();
}

std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            i++;
        if (i >= line.size())
            break;
        std::string w;
        // Quotes count only at the start of a word. An empty pair gives an empty word, and without
        // a closing quote the word takes the rest of the line.
        if (line[i] == '"') {
            i++;
            while (i < line.size() && line[i] != '"')
                w += line[i++];
            i++;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                w += line[i++];
        }
        words.push_back(w);
    }
    return words;
}

std::string ReadRules(const std::vector<std::string> &lines)
{
    testing::internal::CaptureStderr();
    DRCTechInit();
    for (const std::string &line : lines) {
        std::vector<std::string> words = Words(line);
        // The pointers lead into the strings of words, which is complete by now; a vector still
        // growing could move them. The closing nullptr is not part of the count passed on.
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        DRCTechLine("drc", (int)words.size(), argv.data());
    }
    DRCTechFinal();
    // Without the location (the file and line the technology reader read
    // last) that each complaint begins with.
    std::string text = testing::internal::GetCapturedStderr();
    std::string where = ".tech27: line ";
    // Each pass cuts one location, from the source directory's name through the ":\n\t" that ends
    // it, and with it the marker searched for, so the loop comes to an end.
    for (size_t at; (at = text.find(where)) != std::string::npos;) {
        size_t begin = text.find(ZAMIX_SOURCE_DIR);
        size_t end = text.find(":\n\t", text.find(": section ", at));
        text.erase(begin, end + 3 - begin);
    }
    return text;
}

std::string PrintRules()
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    DRCPrintRules(f);
    // The stream's buffer and length can be relied on once it is closed; the buffer is then ours
    // to free.
    fclose(f);
    std::string text(buf, len);
    free(buf);
    return text;
}

// The reason is copied into a string, so a collected violation stays readable after other rules
// are read.
void Collect(CellDef *def, Rect *area, DRCRule *rule, ClientData cdata)
{
    ((std::vector<Violation> *)cdata)->push_back({def, *area, rule->why});
}

void DrcTest::SetUp()
{
    LoadTechnology();
    SigInterruptPending = 0;
}

void DrcTest::TearDown()
{
    // Cleared here too, so that a test that stops early with an interrupt pending does not leave
    // it to the next one.
    SigInterruptPending = 0;
}

// "run" asked for in a test called Foo becomes "Foo_run", which keeps tests that share the cell
// table from meeting each other's cells.
std::string DrcTest::N(const char *name) const
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_"
           + name;
}

CellDef *DrcTest::NewDef(const char *name)
{
    CellDef *def = DBCellCreateDef(N(name).c_str(), nullptr);
    EXPECT_NE(def, nullptr) << name;
    DBCellSetAvail(def);
    return def;
}

// Does not itself recompute the parent's bounding box; a test that needs it calls
// DBRecomputeCellBbox after the last placement.
CellUse *DrcTest::Place(CellDef *child, CellDef *parent, const Transform &t)
{
    CellUse *use = DBCellCreateUse(child, nullptr);
    DBSetTrans(use, &t);
    EXPECT_TRUE(DBLinkUseId(use, parent));
    DBPlaceCell(use, parent);
    return use;
}

CellUse *DrcTest::Root(CellDef *def)
{
    CellUse *use = DBCellCreateUse(def, nullptr);
    use->cu_expandMask = ~0;
    return use;
}

void DrcTest::Paint(CellDef *def, const Rect &area, const char *type)
{
    DBPaintRect(def, &area, Type(type));
    DBRecomputeCellBbox(def);
}

std::vector<Violation> DrcTest::CheckAll(CellDef *def, const Rect &area)
{
    std::vector<Violation> found;
    // With a halo of 3, the area (0,0 10,5) is searched as (-3,-3 13,8), and violations are still
    // clipped to (0,0 10,5).
    Rect grown = area, clip = area;
    grown.r_xbot -= DRCTechHalo;
    grown.r_ybot -= DRCTechHalo;
    grown.r_xtop += DRCTechHalo;
    grown.r_ytop += DRCTechHalo;
    DRCCheckPaintArea(def, &grown, &clip, Collect, (ClientData)&found);
    return found;
}

}  // namespace drctest
