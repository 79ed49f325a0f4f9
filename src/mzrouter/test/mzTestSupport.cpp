/*
 * Gives the router's tests a loaded technology, styles built from text lines, and cells to work
 * in. LoadScmos does its start-up once per process; the StyleLines constructor calls it before
 * saving mzStyles and mzRouteTypeMask, so the saved values are those present after loading. Read
 * feeds lines through the technology section procedures, and the destructor puts the saved values
 * back.
 */
#include "mzrouter/test/mzTestSupport.h"

#include "drc/drc.h"
#include "drc/test/drcTestSupport.h"
#include "mzrouter/test/mzTechSections.h"
#include "tech/tech.h"
#include "undo/undo.h"

namespace mztest {

void LoadScmos()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work: if ASSERT_TRUE returns early, a later call does not register the
    // sections again.
    loaded = true;
    RegisterTechSections();
    ASSERT_TRUE(TechLoad((std::string(ZAMIX_SOURCE_DIR) + "/sys/scmos").c_str()));
    DBCellTableInit();
    DBUndoInit();
    UndoInit();
    DRCInit();
    MZInit();
}

void Feed(bool (*proc)(const char *, int, char *[]), const char *section,
          const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        // argv points into these strings, so words must stay unmodified until proc returns.
        std::vector<std::string> words = drctest::Words(line);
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
    return MZRouteTypeIn(parms->mp_rTypes, DBTypeFind(type));
}

RouteLayer *RouteLayerOf(MazeParameters *parms, const char *type)
{
    return MZRouteLayerIn(parms->mp_rLayers, DBTypeFind(type));
}

CellDef *NewCell(const std::string &name)
{
    CellDef *def = DBCellCreateDef(name.c_str(), nullptr);
    EXPECT_NE(def, nullptr) << name;
    DBCellSetAvail(def);
    return def;
}

// With every expand bit set, the use counts as expanded whichever mask bit a test routes with.
CellUse *RootUse(CellDef *def)
{
    CellUse *use = DBCellCreateUse(def, nullptr);
    DBSetTrans(use, &GeoIdentityTransform);
    use->cu_expandMask = ~0;
    return use;
}

}  // namespace mztest
