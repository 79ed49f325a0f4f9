// The undo engine driven through a test client whose events set cells of a
// small array, as the database's paint events set tiles.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "undo/undoInt.h"

namespace {

// Drives the undo engine with changes to a small int array and checks what undo and redo restore.
// setCell obtains an event from UndoNewEvent, fills it with the old and new value and then writes
// the cell; command closes a group after a list of such changes. UndoBackward and UndoForward then
// call testBack and testForw, which write the cells back and log the order of replay. The cells,
// log and call counters are globals reset before each UndoTest, while registered clients last for
// the whole process.
struct SetRec {
    int index;
    int oldValue;
    int newValue;
};

int cells[8];
std::string replayLog;   // "b<index>" and "f<index>" in replay order
int initCalls, doneCalls;

int testClient();

void testInit() { initCalls++; }
void testDone() { doneCalls++; }

void testForw(void *data)
{
    SetRec *r = (SetRec *)data;
    cells[r->index] = r->newValue;
    (replayLog += "f") += std::to_string(r->index);
}

// Writing back old values works only newest first: with a cell set 0 to 1 and then 1 to 2 in one
// group, undo must write 1 and then 0.
void testBack(void *data)
{
    SetRec *r = (SetRec *)data;
    cells[r->index] = r->oldValue;
    (replayLog += "b") += std::to_string(r->index);
    // Replaying must not record anything.
    EXPECT_EQ(UndoNewEvent(testClient(), sizeof(SetRec)), nullptr);
}

// Registered once per process: the client table is never emptied.
int testClient()
{
    static int client = UndoAddClient(testInit, testDone, nullptr, nullptr, testForw,
                                      testBack, "test cells");
    return client;
}

// With no procedures at all, its events occupy the log without replay touching a cell.
int silentClient()
{
    static int client = UndoAddClient(nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, "silent");
    return client;
}

void setCell(int index, int value)
{
    // Null while recording is disabled; the cell below is still written, so the change happens but
    // cannot be undone.
    SetRec *r = (SetRec *)UndoNewEvent(testClient(), sizeof(SetRec));
    if (r != nullptr) {
        r->index = index;
        // Must be read before the cell is overwritten below, or undo would restore the new value.
        r->oldValue = cells[index];
        r->newValue = value;
    }
    cells[index] = value;
}

// One command: its changes, then the group closed as a window client does.
void command(std::initializer_list<std::pair<int, int>> changes)
{
    for (auto &c : changes)
        setCell(c.first, c.second);
    UndoCloseGroup();
}

std::vector<int> state() { return std::vector<int>(cells, cells + 4); }

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both clients must be in the table before ClientTableHoldsFifty fills it, since a later
        // first registration would be refused.
        testClient();
        silentClient();
        UndoInit();
        for (int &c : cells)
            c = 0;
        replayLog.clear();
        // Zeroed last, so the counts cover only the test's own calls.
        initCalls = doneCalls = 0;
    }
    void TearDown() override { UndoFlush(); }
};

TEST_F(UndoTest, UndoAndRedoWorkByWholeCommands)
{
    command({{0, 1}, {1, 1}});
    command({{2, 2}});
    command({{0, 3}, {3, 3}});
    EXPECT_EQ(state(), (std::vector<int>{3, 1, 2, 3}));

    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(state(), (std::vector<int>{1, 1, 2, 0}));
    EXPECT_EQ(replayLog, "b3b0");   // newest event of the group first

    replayLog.clear();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(state(), (std::vector<int>{1, 1, 0, 0}));

    // Asking for more than was undone is allowed: the result is the 2 groups actually redone.
    EXPECT_EQ(UndoForward(5), 2);
    EXPECT_EQ(state(), (std::vector<int>{3, 1, 2, 3}));
    EXPECT_EQ(replayLog, "b2f2f0f3");   // oldest event of a group first
    EXPECT_EQ(UndoForward(1), 0);
    EXPECT_EQ(undoLogCur, undoLogTail);
}

TEST_F(UndoTest, EveryClientIsBracketedEvenWhenNothingIsDone)
{
    EXPECT_EQ(UndoBackward(1), 0);
    EXPECT_EQ(UndoForward(1), 0);
    // One call from each of the two replays above, though both returned 0.
    EXPECT_EQ(initCalls, 2);
    EXPECT_EQ(doneCalls, 2);
}

TEST_F(UndoTest, CommandThatRecordsNothingAddsNoGroup)
{
    command({{0, 1}});
    command({{1, 2}});
    command({});
    UndoCloseGroup();
    EXPECT_EQ(undoNumCommands, 2);
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(state(), (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(UndoTest, NewChangeAfterUndoDropsTheRedoPart)
{
    command({{0, 1}});
    command({{1, 2}});
    command({{2, 3}});
    EXPECT_EQ(UndoBackward(2), 2);
    // Undone groups still count until a new change drops them: 3 here, then 1 kept plus 1 new
    // makes 2.
    EXPECT_EQ(undoNumCommands, 3);
    command({{3, 4}});
    EXPECT_EQ(undoNumCommands, 2);
    EXPECT_EQ(UndoForward(1), 0);
    EXPECT_EQ(state(), (std::vector<int>{1, 0, 0, 4}));
    EXPECT_EQ(UndoBackward(5), 2);
    EXPECT_EQ(state(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(UndoTest, UndoPastTheBeginningThenRedoFromTheHead)
{
    command({{0, 1}});
    command({{1, 2}});
    EXPECT_EQ(UndoBackward(10), 2);
    // A null current event with a log still present means everything is undone; the next redo
    // starts at the head.
    EXPECT_EQ(undoLogCur, nullptr);
    EXPECT_EQ(UndoBackward(1), 0);
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(state(), (std::vector<int>{1, 0, 0, 0}));

    // A change with everything undone forgets the whole old history.
    EXPECT_EQ(UndoBackward(1), 1);
    command({{2, 5}});
    EXPECT_EQ(UndoForward(3), 0);
    EXPECT_EQ(UndoBackward(3), 1);
    EXPECT_EQ(state(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(UndoTest, UnclosedGroupIsUndoneAndRedoneAsOne)
{
    command({{0, 1}});
    setCell(1, 2);
    setCell(2, 3);
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(state(), (std::vector<int>{1, 0, 0, 0}));
    UndoCloseGroup();   // the undo reset the count of recent events
    // Only the first command is counted, as the open group was never closed, yet redo below still
    // replays it as one group.
    EXPECT_EQ(undoNumCommands, 1);
    EXPECT_EQ(UndoForward(4), 1);
    EXPECT_EQ(state(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(undoLogCur, undoLogTail);
}

TEST_F(UndoTest, HistoryKeepsTheNewestThousandGroups)
{
    for (int i = 1; i <= 1001; i++)
        command({{0, i}});
    EXPECT_EQ(undoNumCommands, 1000);
    EXPECT_EQ(undoLogHead->ue_older, nullptr);
    // The dropped group's delimiter must go with it, so the log begins with a real event.
    EXPECT_NE(undoLogHead->ue_client, UNDO_DELIMITER);
    EXPECT_EQ(UndoBackward(5000), 1000);
    // The group setting 0 to 1 was dropped; the oldest one left sets 1 to 2, so undoing all 1000
    // stops at 1.
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(UndoForward(5000), 1000);
    EXPECT_EQ(cells[0], 1001);
}

TEST_F(UndoTest, DisablingNestsAndStopsRecording)
{
    UndoDisable();
    UndoDisable();
    EXPECT_EQ(UndoNewEvent(testClient(), sizeof(SetRec)), nullptr);
    UndoEnable();
    // Two disables less one enable leave recording off, so this change makes no event and the
    // close no group.
    setCell(0, 1);
    UndoCloseGroup();
    EXPECT_EQ(undoNumCommands, 0);
    UndoEnable();
    // One enable too many: the count stays at 0 rather than going negative, which would upset
    // later nesting.
    UndoEnable();
    EXPECT_EQ(UndoDisableCount, 0);
    command({{1, 1}});
    EXPECT_EQ(undoNumCommands, 1);
    UndoDisable();
    UndoInit();
    EXPECT_EQ(UndoDisableCount, 0);
    EXPECT_EQ(undoLogHead, nullptr);
}

TEST_F(UndoTest, ClientWithoutProceduresIsSkipped)
{
    // Shares a group with the cell change below, so replay has to pass over it to reach that
    // change.
    void *d = UndoNewEvent(silentClient(), 3);
    ASSERT_NE(d, nullptr);
    setCell(0, 7);
    UndoCloseGroup();
    EXPECT_EQ(UndoBackward(1), 1);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(UndoForward(1), 1);
    EXPECT_EQ(cells[0], 7);
}

TEST_F(UndoTest, EventDataHoldsTheRequestedSize)
{
    const size_t size = 1000;
    unsigned char *d = (unsigned char *)UndoNewEvent(silentClient(), size);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((uintptr_t)d % alignof(void *), 0u);
    for (size_t i = 0; i < size; i++)
        d[i] = (unsigned char)i;
    UndoCloseGroup();
    // Closing the group appends to the log and must not overwrite the data: byte 999 still holds
    // 999 mod 256, or 231.
    EXPECT_EQ(d[size - 1], (unsigned char)(size - 1));
}

TEST_F(UndoTest, FlushLeavesNothingToUndoOrRedo)
{
    command({{0, 1}});
    command({{1, 1}});
    // Leaves one group to undo and one to redo, so the flush has both sides to discard.
    UndoBackward(1);
    UndoFlush();
    EXPECT_EQ(undoLogHead, nullptr);
    EXPECT_EQ(undoNumCommands, 0);
    EXPECT_EQ(UndoBackward(1), 0);
    EXPECT_EQ(UndoForward(1), 0);
}

TEST_F(UndoTest, NeighbourWalk)
{
    EXPECT_EQ(undoNextEvent(nullptr), nullptr);
    command({{0, 1}});
    UndoEvent *first = undoNextEvent(nullptr);
    ASSERT_EQ(first, undoLogHead);
    // A command of one change makes two entries, the change and the delimiter that closes its
    // group.
    EXPECT_EQ(undoNextEvent(first), undoLogTail);
    EXPECT_EQ(undoPrevEvent(undoLogTail), first);
    EXPECT_EQ(undoPrevEvent(first), nullptr);
    EXPECT_EQ(undoPrevEvent(nullptr), nullptr);
}

TEST_F(UndoTest, ClientTableHoldsFifty)
{
    int added = 0;
    while (UndoAddClient(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "filler") >= 0)
        added++;
    EXPECT_EQ(undoNumClients, UNDO_MAXCLIENTS);
    // An upper bound, because two clients are already registered and a repeated run in the same
    // process finds the table full and adds none.
    EXPECT_LE(added, UNDO_MAXCLIENTS - 2);
    EXPECT_STREQ(undoClientTable[testClient()].uc_name, "test cells");
    // An index beyond the clients is refused (one internal-error report).
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(UndoNewEvent(UNDO_MAXCLIENTS, 4), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("UndoNewEvent botched"), std::string::npos);
}

// In a child, so that the other tests keep their clients.
TEST(UndoDeathTest, ResetForgetsTheHistoryAndTheClients)
{
    // The child reports through its exit status: 0 only if the log is empty, recording is enabled
    // again and the next client gets index 0, which shows the table was emptied.
    EXPECT_EXIT(
        {
            int client = UndoAddClient(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "c");
            UndoNewEvent(client, 4);
            UndoCloseGroup();
            UndoDisable();
            UndoReset();
            bool fresh = undoLogHead == nullptr && UndoDisableCount == 0 &&
                         UndoAddClient(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       "d") == 0;
            _exit(fresh ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
