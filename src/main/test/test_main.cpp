// The command line's settings that only start-up sees (ports, the cell
// list), and the clean-up on every way out, also when memory runs out.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/main.h"
#include "main/mainInt.h"
#include "utils/utils.h"

// Let the allocator, not the sanitizer, see a request that cannot be met.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

void resetSettings()
{
    MainReset();
}

void doArgs(std::vector<std::string> words)
{
    resetSettings();
    words.insert(words.begin(), "zamix");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    mainDoArgs((int) words.size(), argv.data());
}

std::string str(const char *s)
{
    return s == nullptr ? "(none)" : s;
}

std::vector<std::string> cells()
{
    std::vector<std::string> out;
    for (List *l = mainCellList; l != nullptr; l = l->list_next) out.push_back((char *) l->list_first);
    return out;
}

TEST(MainArgs, Ports)
{
    struct {
        std::vector<std::string> args;
        const char *graphics, *mouse;
    } cases[] = {
        {{"-g", "tty1", "-i", "tty2"}, "tty1", "tty2"},
        {{"-i", "tty2", "-g", "tty1"}, "tty1", "tty2"},
        {{"-g", "tty1"}, "tty1", "tty1"},
        {{"-gtty1", "-g", "tty3"}, "tty3", "tty3"},
        {{"-itty2", "-gtty1", "-g", "tty3"}, "tty3", "tty2"},
        {{}, "(none)", "(none)"},
    };
    for (auto &c : cases) {
        doArgs(c.args);
        EXPECT_EQ(str(MainGraphicsPort), c.graphics) << testing::PrintToString(c.args);
        EXPECT_EQ(str(MainMousePort), c.mouse) << testing::PrintToString(c.args);
    }
}

TEST(MainArgs, ValuesAttachedOrNextAndCells)
{
    doArgs({"-Tscmos", "a.zmx", "-d", "null", "b", "-mstd", ".zmx", "c.zmx.zmx", "-Dx"});
    EXPECT_EQ(str(MainTechnologyName), "scmos");
    EXPECT_EQ(str(MainDisplayType), "null");
    EXPECT_EQ(str(MainMonitorType), "std");
    EXPECT_EQ(MainDebugMode, 1);
    // The most recently named first; ".zmx" alone stays whole.
    EXPECT_EQ(cells(), (std::vector<std::string>{"c.zmx", ".zmx", "b", "a"}));
    EXPECT_EQ(str(mainFirstCellName), "a");

    doArgs({"-T", "other", "-P"});
    EXPECT_EQ(str(MainTechnologyName), "other");
    EXPECT_EQ(MainDebugMode, 0);
    EXPECT_TRUE(cells().empty());
}

// A fresh working directory and CAD tree for the lock records of one run.
std::string makeRunDirs()
{
    char tmpl[] = "/tmp/maintest-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string cad = dir + "/cad";
    EXPECT_EQ(system(("mkdir -p " + cad + "/flock " + dir + "/work").c_str()), 0);
    return dir;
}

int countEntries(const std::string &dir)
{
    int n = 0;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return -1;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

// In the dying child: takes the locks of a run, then ends the given way.
void runAndEnd(const std::string &dir, void (*end)())
{
    if (chdir((dir + "/work").c_str()) != 0) _exit(99);
    setenv("CAD_HOME", (dir + "/cad").c_str(), 1);
    mainSetExitHandler();
    flock_init();
    if (countEntries(dir + "/cad/flock") != 1) _exit(98);
    (*end)();
}

TEST(MainExitDeathTest, LocksRemovedWhenMemoryRunsOut)
{
    std::string dir = makeRunDirs();
    EXPECT_EXIT(runAndEnd(dir, [] { mallocZamix(SIZE_MAX / 4); }), testing::ExitedWithCode(1),
                "Can't allocate any more memory");
    EXPECT_EQ(countEntries(dir + "/cad/flock"), 0);
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(MainExitDeathTest, LocksRemovedByMainExit)
{
    std::string dir = makeRunDirs();
    EXPECT_EXIT(runAndEnd(dir, [] { MainExit(3); }), testing::ExitedWithCode(3), "");
    EXPECT_EQ(countEntries(dir + "/cad/flock"), 0);
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
