#include "mzrouter/test/mzTestSupport.h"

#include <cctype>

#include "drc/drc.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace mztest {

void LoadScmos()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    TechInit();
    DBTechAddClients([] {
        TechAddClient("styles", nullptr, nullptr, nullptr, DBTechSectionTypes, nullptr, true);
    });
    for (const char *section : {"cifoutput", "cifinput"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    static int mzSection = 0;
    TechAddClient("mzrouter", MZTechInit, MZTechLine, MZTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, &mzSection, false);
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal,
                  DBTechSectionPlanes | DBTechSectionTypes, nullptr, false);
    TechAddClient("drc", nullptr, MZTechDRCLine, nullptr, mzSection, nullptr, false);
    for (const char *section : {"extract", "wiring", "router", "plowing", "plot"})
        TechAddClient(section, nullptr, nullptr, nullptr, 0, nullptr, true);
    ASSERT_TRUE(TechLoad((std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos").c_str()));
    DBCellTableInit();
    DBUndoInit();
    UndoInit();
    DRCInit();
    MZInit();
}

TileType Type(const char *name)
{
    TileType t = DBTypeFind(name);
    EXPECT_GE(t, 0) << name;
    return t;
}

static std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    std::string w;
    for (char c : line) {
        if (isspace((unsigned char)c)) {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

void Feed(bool (*proc)(const char *, int, char *[]), const char *section,
          const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        std::vector<std::string> words = Words(line);
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        EXPECT_TRUE((*proc)(section, (int)argv.size(), argv.data())) << line;
    }
}

StyleLines::StyleLines()
{
    LoadScmos();
    savedStyles_ = mzStyles;
    savedMask_ = mzRouteTypeMask;
}

StyleLines::~StyleLines()
{
    mzFreeStyles(mzStyles);
    mzStyles = savedStyles_;
    mzRouteTypeMask = savedMask_;
}

std::string StyleLines::Read(const std::vector<std::string> &mzLines,
                             const std::vector<std::string> &drcLines)
{
    return Errors([&] {
        // The technology's own styles wait aside, not freed.
        if (mzStyles == savedStyles_)
            mzStyles = nullptr;
        MZTechInit();
        Feed(MZTechLine, "mzrouter", mzLines);
        MZTechFinal();
        Feed(MZTechDRCLine, "drc", drcLines);
        MZAfterTech();
    });
}

RouteType *RouteTypeOf(MazeParameters *parms, const char *type)
{
    TileType t = DBTypeFind(type);
    for (RouteType *rt = parms->mp_rTypes; rt != nullptr; rt = rt->rt_next)
        if (rt->rt_tileType == t)
            return rt;
    return nullptr;
}

RouteLayer *RouteLayerOf(MazeParameters *parms, const char *type)
{
    TileType t = DBTypeFind(type);
    for (RouteLayer *rl = parms->mp_rLayers; rl != nullptr; rl = rl->rl_next)
        if (rl->rl_routeType.rt_tileType == t)
            return rl;
    return nullptr;
}

CellDef *NewCell(const std::string &name)
{
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    EXPECT_NE(def, nullptr) << name;
    DBCellSetAvail(def);
    return def;
}

CellUse *RootUse(CellDef *def)
{
    CellUse *use = DBCellCreateUse(def, nullptr);
    DBSetTrans(use, &GeoIdentityTransform);
    use->cu_expandMask = ~0;
    return use;
}

}  // namespace mztest
