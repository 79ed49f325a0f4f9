/*
 * Gives the plowing tests one technology per process, cells built through the database, and text
 * forms of rectangles, cells and listings that a test can compare as strings. Geometry writes what
 * a cell holds and Layers what a test expects; both sort through RectList and go by type number,
 * so search order and listing order do not matter. PlowFixture's SetUp loads the technology first,
 * because Type, Mask, Paint and Layers look layers up by name. The display callbacks take no
 * client data, so they reach the live DisplayRecorder through a file-level pointer that its
 * constructor sets and its destructor clears.
 */
#include "plow/test/plowTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "drc/drc.h"
#include "signals/signals.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace plowtest {

// Empty until LoadTechnology fills it, which happens before a test can put other rules in the
// tables with ReadDRC.
std::string TechShowAtLoad;

// R(0, 0, 4, 10) becomes "(0,0 4,10)", the form written out in the tests' expected strings.
std::string Str(const Rect &r)
{
    std::ostringstream s;
    s << "(" << r.r_xbot << "," << r.r_ybot << " " << r.r_xtop << "," << r.r_ytop << ")";
    return s.str();
}

static std::string FixturePath(const char *name)
{
    return std::string(ZAMIX_SOURCE_DIR) + "/src/plow/test/fixtures/" + name;
}

std::string TechShowText()
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    PlowTechShow(f);
    // The stream must be closed before buf and len are read, since they are only brought up to
    // date by a flush or a close. The buffer then belongs to the caller, so it is freed once
    // copied.
    fclose(f);
    std::string text(buf, len);
    free(buf);
    return text;
}

void LoadTechnology()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work starts, so the steps run at most once even if the load fails:
    // ASSERT_TRUE then returns from here and later calls return at once.
    loaded = true;
    TechInit();
    DBTechAddClients(nullptr);
    // The "drc" section gets two clients, the checker and plowing, and each keeps its own tables
    // from it.
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal, 0, nullptr, false);
    TechAddClient("drc", PlowDRCInit, PlowDRCLine, PlowDRCFinal, 0, nullptr, false);
    TechAddClient("plowing", plowTechInit, PlowTechLine, PlowTechFinal, 0, nullptr, false);
    ASSERT_TRUE(TechLoad(FixturePath("plowtest").c_str()));
    TechShowAtLoad = TechShowText();
    DBCellTableInit();
    DBUndoInit();
    PlowInit();
}

TileType Type(const char *name)
{
    TileType t = DBTypeFind(name);
    // An unknown name is reported but does not stop the test, because ASSERT_GE cannot be used in
    // a function that returns a value.
    EXPECT_GE(t, 0) << name;
    return t;
}

TileTypeBitMask Mask(std::initializer_list<const char *> names)
{
    TileTypeBitMask m;
    TTMaskZero(&m);
    for (const char *n : names)
        TTMaskSetType(&m, Type(n));
    return m;
}

// Words as the technology reader splits them: blanks apart, a double-quoted
// text one word.
static std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isspace((unsigned char)line[i]))
            i++;
        // Without this, blanks at the end of a line would add an empty word.
        if (i >= line.size())
            break;
        std::string w;
        if (line[i] == '"') {
            // A quote opens a text only at the start of a word, and "" gives an empty word. With
            // no closing quote, end is npos and the word takes the rest of the line.
            size_t end = line.find('"', i + 1);
            w = line.substr(i + 1, end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && !isspace((unsigned char)line[i]))
                w += line[i++];
        }
        words.push_back(w);
    }
    return words;
}

static void Feed(bool (*proc)(const char *, int, char *[]), const char *section,
                 const std::string &line)
{
    std::vector<std::string> words = Words(line);
    std::vector<char *> argv;
    // The reference matters: argv points into the strings held by words, which stay unchanged
    // until the call is over.
    for (std::string &w : words)
        argv.push_back(w.data());
    EXPECT_TRUE((*proc)(section, (int)argv.size(), argv.data())) << line;
}

// Init, lines and Final run in the order of a technology load. The new tables outlast the test, so
// one that needs the fixture's own rules calls ReadFixtureDRC.
void ReadDRC(const std::vector<std::string> &lines)
{
    PlowDRCInit();
    for (const std::string &line : lines)
        Feed(PlowDRCLine, "drc", line);
    PlowDRCFinal();
}

void ReadFixtureDRC()
{
    std::ifstream in(FixturePath("plowtest.tech27"));
    std::vector<std::string> lines;
    std::string line;
    bool inDrc = false;
    while (std::getline(in, line)) {
        std::vector<std::string> w = Words(line);
        // The test for no words comes first, so line[0] is only looked at on a line that has text.
        if (w.empty() || line[0] == '#')
            continue;
        if (!inDrc)
            inDrc = w.size() == 1 && w[0] == "drc";
        else if (w.size() == 1 && w[0] == "end")
            break;
        else
            lines.push_back(line);
    }
    ReadDRC(lines);
}

void PlowingLine(const std::string &line)
{
    Feed(PlowTechLine, "plowing", line);
}

// ---- geometry ----

static int GeometryTile(Tile *tile, ClientData cdata)
{
    Rect r;
    TiToRect(tile, &r);
    ((std::vector<Rect> *)cdata)->push_back(r);
    return 0;
}

static std::string RectList(std::vector<Rect> rects)
{
    std::sort(rects.begin(), rects.end(), [](const Rect &a, const Rect &b) {
        return std::tie(a.r_xbot, a.r_ybot, a.r_xtop, a.r_ytop)
               < std::tie(b.r_xbot, b.r_ybot, b.r_xtop, b.r_ytop);
    });
    std::string s;
    for (const Rect &r : rects)
        s += " " + Str(r);
    return s;
}

std::string Geometry(CellDef *def)
{
    std::string out;
    for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++) {
        TileTypeBitMask mask;
        TTMaskZero(&mask);
        TTMaskSetType(&mask, t);
        std::vector<Rect> rects;
        // The rectangles are the plane's tiles, not whole shapes: a poly area with a jog is listed
        // as several, and an expectation must name the same pieces.
        DBSrPaintArea(nullptr, def->cd_planes[DBTypePlaneTbl[t]], &TiPlaneRect, &mask,
                      GeometryTile, (ClientData)&rects);
        if (!rects.empty())
            out += std::string(DBTypeLongNameTbl[t]) + RectList(rects) + "\n";
    }
    std::vector<std::string> uses;
    DBEnumUses(def,
               [](CellUse *use, ClientData cdata) {
                   ((std::vector<std::string> *)cdata)
                       ->push_back(std::string("use ") + use->cu_id + " " + Str(use->cu_bbox));
                   return 0;
               },
               (ClientData)&uses);
    std::sort(uses.begin(), uses.end());
    for (const std::string &u : uses)
        out += u + "\n";
    return out;
}

// Give each type once and with at least one rectangle. Geometry writes one line for a type and
// none for an absent one, while this writes a line for each pair.
std::string Layers(std::initializer_list<std::pair<const char *, std::vector<Rect>>> layers)
{
    std::vector<std::pair<TileType, std::string>> lines;
    for (const auto &l : layers)
        lines.push_back({Type(l.first), RectList(l.second)});
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto &l : lines)
        out += std::string(DBTypeLongNameTbl[l.first]) + l.second + "\n";
    return out;
}

PlowEdge Edge(int x, int newx, int ybot, int ytop, const char *ltype, const char *rtype)
{
    // Fields not set below, such as e_use, stay zero.
    PlowEdge e = {};
    e.e_x = x;
    e.e_newx = newx;
    e.e_ybot = ybot;
    e.e_ytop = ytop;
    e.e_pNum = PL_TECHDEPBASE;
    e.e_ltype = Type(ltype);
    e.e_rtype = Type(rtype);
    return e;
}

CellUse *FirstUse(CellDef *def)
{
    CellUse *use = nullptr;
    DBEnumUses(def,
               [](CellUse *u, ClientData cd) {
                   *(CellUse **)cd = u;
                   // A nonzero return ends the enumeration at the first use; with no uses the
                   // result stays null.
                   return 1;
               },
               (ClientData)&use);
    return use;
}

// ---- the display recorder ----

static DisplayRecorder *recorder = nullptr;

static void RecFeedback(Rect *area, const char *text, CellDef *def, int scale, int style)
{
    // The area and text are copied, so the caller may reuse its own.
    recorder->feedback.push_back({*area, text, def, scale, style});
}

static void RecClear()
{
    recorder->clears++;
}

static void RecUpdate()
{
    recorder->updates++;
}

static char *RecGetLine(char *buf, int len, const char *prompt)
{
    recorder->prompts.push_back(prompt);
    // The prompt is recorded even when no answer is left. An empty answer is an empty line, which
    // differs from the null that stands for the end of input.
    if (recorder->answers.empty())
        return nullptr;
    snprintf(buf, len, "%s", recorder->answers.front().c_str());
    recorder->answers.pop_front();
    return buf;
}

// One recorder at a time: a second would take over the pointer, and the end of either would clear
// it for both.
DisplayRecorder::DisplayRecorder()
{
    recorder = this;
    plowDisplay = {RecFeedback, RecClear, RecUpdate, RecGetLine};
}

DisplayRecorder::~DisplayRecorder()
{
    // The default display goes back in before the pointer is cleared, so the callbacks are not
    // left installed without a recorder.
    plowDisplayDefaults();
    recorder = nullptr;
}

// ---- the fixture ----

void PlowFixture::SetUp()
{
    LoadTechnology();
    savedYank = plowYankDef;
    SigInterruptPending = 0;
}

void PlowFixture::TearDown()
{
    plowYankDef = savedYank;
    SigInterruptPending = 0;
}

CellDef *PlowFixture::NewDef(const char *name)
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Cells stay in the database after a test, so the name carries the suite and the test. Two
    // calls within one test need different names.
    std::string full = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
    CellDef *def = DBCellCreateDef(full.c_str(), nullptr);
    EXPECT_NE(def, nullptr) << full;
    DBCellSetAvail(def);
    return def;
}

void PlowFixture::Paint(CellDef *def, const Rect &area, const char *type)
{
    DBPaintRect(def, &area, Type(type));
    DBRecomputeCellBbox(def);
}

CellUse *PlowFixture::Place(CellDef *child, CellDef *parent, const char *id, int dx, int dy)
{
    CellUse *use = DBCellCreateUse(child, id);
    EXPECT_TRUE(DBLinkUseId(use, parent));
    Transform t;
    GeoTranslateTrans(&GeoIdentityTransform, dx, dy, &t);
    // The transform is set before the use is placed, so that it enters the parent at its final
    // position, and the parent's box is recomputed last to include it. A child of (0,0 2,2) placed
    // by (10, 0) covers (10,0 12,2).
    DBSetTrans(use, &t);
    DBPlaceCell(use, parent);
    DBRecomputeCellBbox(parent);
    return use;
}

}  // namespace plowtest
