// Run statistics, the load-image stub and the descriptor copy routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "misc/misc.h"

namespace {

// Spends about the given CPU seconds in user mode.
void burn(double seconds)
{
    clock_t until = clock() + (clock_t)(seconds * CLOCKS_PER_SEC);
    // Volatile keeps the loop from being optimised away, and unsigned arithmetic lets the product
    // wrap without undefined behaviour.
    volatile unsigned x = 1;
    while (clock() < until)
        for (int i = 0; i < 10000; i++)
            x = x * 1664525u + 1013904223u;
}

TEST(RunStats, AllThreePartsSeparatedByBlanks)
{
    struct tms last = {};
    std::string s = RunStats(RS_TCUM | RS_TINCR | RS_MEM, &last, nullptr);
    EXPECT_TRUE(std::regex_match(
        s, std::regex("\\d+:\\d\\du \\d+:\\d\\ds \\d+:\\d\\d\\.\\du \\d+:\\d\\d\\.\\ds \\d+k")))
        << s;
    // Nothing precedes the memory part here, so it must come without a leading blank. The null
    // times are not touched, as only RS_TINCR reads them.
    EXPECT_TRUE(std::regex_match(std::string(RunStats(RS_MEM, nullptr, nullptr)),
                                 std::regex("\\d+k")));
    EXPECT_TRUE(std::regex_match(std::string(RunStats(RS_TINCR | RS_MEM, &last, nullptr)),
                                 std::regex("\\d+:\\d\\d\\.\\du \\d+:\\d\\d\\.\\ds \\d+k")));
}

TEST(RunStats, DeltaIsInSixtiethsOfASecond)
{
    struct tms last, delta;
    RunStats(RS_TINCR, &last, &delta);   // makes the current times the baseline
    struct tms base = last;
    burn(0.5);
    std::string s = RunStats(RS_TINCR, &last, &delta);
    // About 30 ticks of user time; generous bounds for a loaded machine.
    EXPECT_GE(delta.tms_utime, 24) << s;
    EXPECT_LE(delta.tms_utime, 120) << s;
    // Holds exactly, not just nearly: the delta is taken between values already converted to
    // sixtieths, and last then becomes the newer of the two.
    EXPECT_EQ(last.tms_utime, base.tms_utime + delta.tms_utime);
    EXPECT_TRUE(std::regex_match(s, std::regex("0:0\\d\\.\\du 0:0\\d\\.\\ds"))) << s;

    // Without a delta the caller's previous times stay.
    struct tms kept = last;
    burn(0.05);
    RunStats(RS_TINCR, &last, nullptr);
    EXPECT_EQ(last.tms_utime, kept.tms_utime);
}

// Tenths since the first call and since the previous one, read back from
// the text "m:ss.t m:ss.t".
bool realTimeTenths(const std::string &s, int *total, int *delta)
{
    int m1, s1, t1, m2, s2, t2;
    char end;
    // The last %c converts only if text follows the final tenth, so a count of 6 means that the
    // whole string matched.
    if (sscanf(s.c_str(), "%d:%2d.%1d %d:%2d.%1d%c", &m1, &s1, &t1, &m2, &s2, &t2, &end) != 6)
        return false;
    *total = (m1 * 60 + s1) * 10 + t1;
    *delta = (m2 * 60 + s2) * 10 + t2;
    return true;
}

TEST(RunStats, RealTimeInTenthsWithCarry)
{
    // The baselines are static and set by the first call in the process, so this exact result
    // needs that no earlier test calls RunStatsRealTime.
    EXPECT_EQ(std::string(RunStatsRealTime()), "0:00.0 0:00.0");
    usleep(960000);   // rounds up to a whole second (a busy machine may add a tenth)
    std::string whole = RunStatsRealTime();
    // Both figures agree because the previous call was also the first. 0.96 s plus the rounding
    // 0.05 s gives 10 tenths, which must carry into the seconds instead of printing as 0:00.10.
    EXPECT_TRUE(whole == "0:01.0 0:01.0" || whole == "0:01.1 0:01.1") << whole;
    usleep(300000);
    std::string s = RunStatsRealTime();
    int total, delta;
    ASSERT_TRUE(realTimeTenths(s, &total, &delta)) << s;
    // The sleeps add up to 1.26 s, which rounds to 13 tenths, and the second one alone gives 3;
    // the upper bounds leave room for delays.
    EXPECT_GE(total, 13) << s;
    EXPECT_LE(total, 16) << s;
    EXPECT_GE(delta, 3) << s;
    EXPECT_LE(delta, 5) << s;
}

TEST(Misc, SaveImageFails)
{
    EXPECT_EQ(SaveImage("zamix", "zamix.save"), 0);
    BufOutputFlush();
}

std::string tempFile(const std::string &content)
{
    // A writable array, since mkstemp puts the real name in place of the X's.
    char path[] = "/tmp/misctestXXXXXX";
    int fd = mkstemp(path);
    EXPECT_EQ(write(fd, content.data(), content.size()), (ssize_t)content.size());
    close(fd);
    return path;
}

std::string readFile(const std::string &path)
{
    std::string s;
    int fd = open(path.c_str(), O_RDONLY);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, n);
    close(fd);
    return s;
}

TEST(Misc, CopyBytesInBlocks)
{
    std::string data;
    // The pattern repeats every 26 bytes and 8192 is not a multiple of 26, so a block written
    // twice or left out would show in the comparison.
    for (int i = 0; i < 20000; i++)
        data += (char)('a' + i % 26);
    std::string from = tempFile(data), to = tempFile("");
    int in = open(from.c_str(), O_RDONLY), out = open(to.c_str(), O_WRONLY | O_TRUNC);
    EXPECT_TRUE(FileCopyBytes(in, out, 17000));
    close(out);
    EXPECT_EQ(readFile(to), data.substr(0, 17000));

    // Only 3000 bytes are left: a short read.
    out = open(to.c_str(), O_WRONLY | O_TRUNC);
    // The input offset is still at 17000 from the first copy. The 5000 bytes fit in one block, so
    // the single read comes back short and nothing is written.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileCopyBytes(in, out, 5000));
    std::string err = testing::internal::GetCapturedStderr();
    // Finding the text at position 0 tests for a prefix; perror adds the system's own wording
    // after it.
    EXPECT_EQ(err.rfind("Read error", 0), 0u) << err;
    close(in);
    close(out);

    in = open(from.c_str(), O_RDONLY);
    // Opened for reading only, so that the read succeeds and the write is what fails.
    out = open(from.c_str(), O_RDONLY);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileCopyBytes(in, out, 10));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Write error", 0), 0u) << err;
    close(in);
    close(out);
    unlink(from.c_str());
    unlink(to.c_str());
}

TEST(Misc, PadWithZeros)
{
    std::string path = tempFile("x");
    // Appending keeps the "x" in front, which shows that padding starts at the end of the data.
    // 9000 takes one full block and one of 808.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    EXPECT_TRUE(FilePadZeros(fd, 9000));
    EXPECT_TRUE(FilePadZeros(fd, 0));
    close(fd);
    EXPECT_EQ(readFile(path), "x" + std::string(9000, '\0'));

    fd = open(path.c_str(), O_RDONLY);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FilePadZeros(fd, 10));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Write error while padding", 0), 0u) << err;
    close(fd);
    unlink(path.c_str());
}

}  // namespace
