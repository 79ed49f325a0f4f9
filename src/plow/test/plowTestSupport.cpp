#include "plow/test/plowTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "signals/signals.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace plowtest {

std::string TechShowAtLoad;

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
    loaded = true;
    TechInit();
    DBTechAddClients(nullptr);
    TechAddClient("drc", PlowDRCInit, PlowDRCLine, PlowDRCFinal, 0, nullptr, false);
    TechAddClient("plowing", plowTechInit, PlowTechLine, PlowTechFinal, 0, nullptr, false);
    ASSERT_TRUE(TechLoad(FixturePath("plowtest").c_str()));
    TechShowAtLoad = TechShowText();
    DBCellTableInit();
    DBUndoInit();
    plowDebugInit();
}

TileType Type(const char *name)
{
    TileType t = DBTypeFind(name);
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
        if (i >= line.size())
            break;
        std::string w;
        if (line[i] == '"') {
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
    for (std::string &w : words)
        argv.push_back(w.data());
    EXPECT_TRUE((*proc)(section, (int)argv.size(), argv.data())) << line;
}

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

// ---- the display recorder ----

static DisplayRecorder *recorder = nullptr;

static void RecFeedback(Rect *area, const char *text, CellDef *def, int scale, int style)
{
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
    if (recorder->answers.empty())
        return nullptr;
    snprintf(buf, len, "%s", recorder->answers.front().c_str());
    recorder->answers.pop_front();
    return buf;
}

DisplayRecorder::DisplayRecorder()
{
    recorder = this;
    plowDisplay = {RecFeedback, RecClear, RecUpdate, RecGetLine};
}

DisplayRecorder::~DisplayRecorder()
{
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

}  // namespace plowtest
