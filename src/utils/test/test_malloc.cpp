// The allocator's delayed release and the internal-error reporter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utils/utils.h"
#include "utils/mallocInt.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Checks that freeZamix holds one block back and hands it to the C allocator at the next allocator
// call, so a record just freed can still be read, and that internal errors are reported in a fixed
// form. The release itself can be observed only under the address sanitizer; other builds run the
// same calls and check the rest. The allocator tests depend on call order, since each call to
// mallocZamix, callocZamix or freeZamix may release the block held before it. The reporter keeps a
// global count and pause, which a fixture saves and restores.
#define HAVE_ASAN 1
#endif

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

struct Node {
    Node *next;
    int value;
};

// Whether the C allocator has taken the block back (known only under the
// address sanitizer).
[[maybe_unused]] bool released(void *p)
{
#ifdef HAVE_ASAN
    // The sanitizer poisons memory once it is freed, so poison means that the block has really
    // been given back.
    return __asan_address_is_poisoned(p);
#else
    (void) p;
    // Without the sanitizer there is no answer, so callers must not take this false as proof that
    // a block is still held.
    return false;
#endif
}

TEST(Malloc, FreedBlockStaysReadableUntilNextCall)
{
    Node *tail = (Node *) mallocZamix(sizeof(Node));
    Node *head = (Node *) mallocZamix(sizeof(Node));
    head->next = tail;
    head->value = 42;
    tail->next = nullptr;

    // This is what lets a loop free a list record and then step to its next link. It holds only
    // until the next allocator call.
    freeZamix(head);
    // The link of a freed record is still there.
    EXPECT_EQ(head->next, tail);
    EXPECT_EQ(head->value, 42);
#ifdef HAVE_ASAN
    EXPECT_FALSE(released(head));
#endif

    // Any allocation ends the delay, whatever its size, so head must not be read from here on.
    void *other = mallocZamix(16);
#ifdef HAVE_ASAN
    EXPECT_TRUE(released(head));
#endif
    // Nothing is held at this point, so other is merely held; freeing tail then releases it. The
    // tail stays held when the test ends.
    freeZamix(other);
    freeZamix(tail);
}

TEST(Malloc, EachCallReleasesTheHeldBlock)
{
    void *a = mallocZamix(32);
    void *b = mallocZamix(32);
    void *c = callocZamix(32);
    freeZamix(a);
    // There is room for one held block only, so after two frees in a row the first one is already
    // gone.
    freeZamix(b);   // releases a, holds b
#ifdef HAVE_ASAN
    EXPECT_TRUE(released(a));
    EXPECT_FALSE(released(b));
#endif
    freeZamix(c);   // releases b, holds c
#ifdef HAVE_ASAN
    EXPECT_TRUE(released(b));
    EXPECT_FALSE(released(c));
#endif
    void *d = callocZamix(8);   // calloc releases too
#ifdef HAVE_ASAN
    EXPECT_TRUE(released(c));
#endif
    freeZamix(d);
}

TEST(Malloc, FreeOfNullReportsAndReleasesTheHeldBlock)
{
    void *a = mallocZamix(24);
    freeZamix(a);
    CaptureStderr();
    // A null is reported but still counts as a call, so it releases a and leaves nothing held.
    freeZamix(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "freeZamix called with NULL argument.\n");
#ifdef HAVE_ASAN
    EXPECT_TRUE(released(a));
#endif
    // Nothing is held now: another null free releases nothing and only
    // reports again.
    CaptureStderr();
    freeZamix(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "freeZamix called with NULL argument.\n");
}

TEST(Malloc, CallocZeroFillsAndZeroBytesAreFine)
{
    unsigned char *p = (unsigned char *) mallocZamix(64);
    // Fills the block with nonzero bytes before freeing it, so that if the C allocator hands the
    // same memory out again, zeros in q must come from callocZamix.
    memset(p, 0xab, 64);
    freeZamix(p);
    unsigned char *q = (unsigned char *) callocZamix(64);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(q[i], 0) << i;
    freeZamix(q);

    // Zero bytes: whatever the C allocator gives, and no report.
    void *z = mallocZamix(0);
    void *cz = callocZamix(0);
    // The C allocator may return null for zero bytes, and passing that on to freeZamix would print
    // a message.
    if (z != nullptr) freeZamix(z);
    if (cz != nullptr) freeZamix(cz);
    // Allocating once more releases the zero-size block that may still be held.
    void *flush = mallocZamix(1);
    freeZamix(flush);
}

// Runs with a fresh error count and no sleep, and restores both.
class NiceAbortTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedCount = niceAbortCount;
        savedSleep = niceAbortSleepSeconds;
        // Starting from zero makes the first report number 1, whatever ran earlier.
        niceAbortCount = 0;
        // Keeps the tests that go past ten reports from really pausing.
        niceAbortSleepSeconds = 0;
    }
    void TearDown() override
    {
        niceAbortCount = savedCount;
        niceAbortSleepSeconds = savedSleep;
    }
    int savedCount = 0;
    unsigned savedSleep = 0;
};

// The text is fixed: it speaks of 10 hours even though the pause is set to zero in these tests.
const char *const adviceText =
    "\nAbort called more than 10 times -- things are really hosed!\n"
    "Recommendation:\n"
    "  1) Copy all your files to another directory.\n"
    "  2) Send zamix a SIGTERM signal and it will ATTEMPT to write out your files.\n"
    "     (It might trash them, though.)\n"
    "Zamix going to sleep now for 10 hours -- please kill me.\n";

// The message normally ends in a line break of its own, so the one added here leaves an empty line
// after it.
std::string reportText(int n, const char *message)
{
    return "-------------------- Error #" + std::to_string(n) + "\n"
           "Zamix has encountered a major internal inconsistency:\n\n"
           "     " + std::string(message) + "\n"
           "It will try to recover, but you should save all your\n"
           "files as soon as possible and quit zamix.\n\n"
           "--------------------\n";
}

TEST_F(NiceAbortTest, ReportBotchFormatsPrintsAndReports)
{
    CaptureStdout();
    CaptureStderr();
    ReportBotch("TiSplitX");
    std::string err = GetCapturedStderr();
    std::string out = GetCapturedStdout();

    // A copy is taken because the next report overwrites NiceAbortMessage.
    std::string msg = NiceAbortMessage;
    EXPECT_EQ(msg.rfind("TiSplitX botched: ", 0), 0u) << msg;
    // back() on an empty string is undefined, so the test stops here in that case.
    ASSERT_FALSE(msg.empty());
    EXPECT_EQ(msg.back(), '\n');
    // The first line break is also the last character, so the message is exactly one line.
    EXPECT_EQ(msg.find('\n'), msg.size() - 1);
    // The short message goes to stderr, while the full report that quotes it goes to stdout.
    EXPECT_EQ(err, msg);
    EXPECT_EQ(out, reportText(1, msg.c_str()));
    EXPECT_EQ(niceAbortCount, 1);

    // With a text of its own, the text is the second field.
    CaptureStdout();
    CaptureStderr();
    ReportBotchText("GeoDisjoint", "the area is inverted");
    EXPECT_EQ(GetCapturedStderr(), "GeoDisjoint botched: the area is inverted\n");
    EXPECT_EQ(GetCapturedStdout(), reportText(2, NiceAbortMessage));
    EXPECT_EQ(niceAbortCount, 2);
}

TEST_F(NiceAbortTest, AdviceAndPauseFromTheEleventhReportOn)
{
    // The next report is number 10, the last one without the advice, since the limit is more than
    // 10 and not 10 itself.
    niceAbortCount = 9;
    CaptureStdout();
    CaptureStderr();
    ReportBotch("tenth");
    std::string tenth = GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_EQ(tenth.find("Abort called more than 10 times"), std::string::npos);
    EXPECT_EQ(tenth.rfind("-------------------- Error #10\n", 0), 0u);

    // Two rounds show that the advice is repeated and not given just once.
    for (int n = 11; n <= 12; n++) {
        CaptureStdout();
        CaptureStderr();
        ReportBotch("later");
        std::string out = GetCapturedStdout();
        GetCapturedStderr();
        std::string expect = reportText(n, NiceAbortMessage);
        // The advice comes between the error number and the report.
        std::string head = "-------------------- Error #" + std::to_string(n) + "\n";
        // The error number is the first line of the report, so inserting at its length puts the
        // advice right behind it.
        expect.insert(head.size(), adviceText);
        EXPECT_EQ(out, expect);
    }
}

// The statement runs in a child process, so its exit does not end the test program and its change
// to the pause is not seen by other tests.
TEST(MallocDeathTest, OutOfMemoryReportsAndEndsTheProgram)
{
    // The report's label is the sentence and its line break.
    EXPECT_EXIT({ niceAbortSleepSeconds = 0; mallocFatal(); }, testing::ExitedWithCode(1),
                "Can't allocate any more memory.\n botched: ");
}

TEST(Malloc, PatchListNamesTheRelease)
{
    const char *a = MainPatchList();
    ASSERT_NE(a, nullptr);
    EXPECT_GT(strlen(a), 0u);
    // A second call gives the same text, and the first pointer can still be read after it.
    EXPECT_STREQ(MainPatchList(), a);
}

}  // namespace
