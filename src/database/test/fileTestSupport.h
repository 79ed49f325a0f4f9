// What the tests of cell files and of the hierarchy operations share:
// stand-ins for the modules built on the database, a fixture that loads the
// test technology and runs each test in a fresh working directory, and
// small helpers to build and inspect cells.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "database/test/dbTestSupport.h"

namespace filetest {

using namespace dbtest;

// What the checker's queue and redisplay were asked.
extern int queuedChecks;
extern int areaChanges;
// The cell search paths the database is given.
extern char *cellPath;
extern char *libraryPath;

inline bool Same(const Rect &a, const Rect &b)
{
    return SameRect(a, b);
}

// The rectangles of every tile of type on the cell's plane p (its home
// plane when p < 0), in search order.
std::vector<Rect> Tiles(CellDef *def, TileType type, int p = -1);
// The area of type on its home plane of the cell.
long AreaOf(CellDef *def, TileType type, int p = -1);

// The same paint, tile for tile, on every paint plane of the two cells.
bool SamePaint(CellDef *a, CellDef *b);

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);
bool Exists(const std::string &path);
// The names in the directory, sorted.
std::vector<std::string> ListDir(const std::string &dir);

class FileTest : public CellFixture {
protected:
    std::string dir;    // the working directory of the test

    void SetUp() override;
    void TearDown() override;

    // A cell of that (own) name, not yet read.
    CellDef *Unread(const char *name);

    // Output of the terminal while fn runs.
    template <typename F> std::string Err(F fn)
    {
        ::testing::internal::CaptureStderr();
        fn();
        fflush(stderr);
        return ::testing::internal::GetCapturedStderr();
    }
    template <typename F> std::string Out(F fn)
    {
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        fn();
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

}  // namespace filetest
