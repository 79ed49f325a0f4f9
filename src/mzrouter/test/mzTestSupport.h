// What the maze router's tests share: the default technology read with the
// router's sections, lines fed to a section's procedure, captured error
// output, and small cells painted through the database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "drc/test/drcTestSupport.h"
#include "mzrouter/mzInternal.h"

namespace mztest {

// The default technology with the router's section and its reading of the
// design rules, the cell database, the checker and the router; once.
void LoadScmos();

using drctest::R;
using drctest::SameRect;
using drctest::Type;

// Feeds each line, split into words, to a section's line procedure.
void Feed(bool (*proc)(const char *, int, char *[]), const char *section,
          const std::vector<std::string> &lines);

// The technology messages of some work: the error output it wrote.
template <typename Fn>
std::string Errors(Fn fn)
{
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// Styles read from lines for one test, the technology's own put back
// afterwards.
class StyleLines {
public:
    StyleLines();
    ~StyleLines();
    // The mzrouter lines, then the drc lines, then the after-technology
    // step; the messages they printed.
    std::string Read(const std::vector<std::string> &mzLines,
                     const std::vector<std::string> &drcLines = {});

private:
    MazeStyle *savedStyles_;
    TileTypeBitMask savedMask_;
};

// The route type of a type in a parameter set, or none.
RouteType *RouteTypeOf(MazeParameters *parms, const char *type);
RouteLayer *RouteLayerOf(MazeParameters *parms, const char *type);

// A new empty cell of this test and a root use of it.
CellDef *NewCell(const std::string &name);
CellUse *RootUse(CellDef *def);

}  // namespace mztest
