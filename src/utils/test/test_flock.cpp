// File locks: records in "flock_list", locks seen by a second process,
// stale records, files outside the current directory.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "utils/pathInt.h"
#include "utils/test/scratchDir.h"
#include "utils/utils.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace fs = std::filesystem;

namespace {

// A file that can't be opened yields an empty string, so a missing record shows up as a failed
// comparison.
std::string readFile(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// gethostname need not terminate a name it had to cut short, so the last byte is set by hand.
std::string hostName()
{
    char host[101];
    gethostname(host, sizeof host - 1);
    host[100] = '\0';
    return host;
}

// A process id that no process has any more.
int deadPid()
{
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status;
    // A zombie still counts as an existing process, so the child has to be reaped before its id
    // can stand for a dead one.
    waitpid(pid, &status, 0);
    return (int)pid;
}

// Each test works in a scratch tree with its own CAD_HOME and USER. The tests use relative names
// such as flock_list and ../lib, so the working directory has to be a sibling of lib. The lock
// layer keeps its state in the process, which is why it is reset both before and after a test.
class FlockTest : public ScratchDirTest {
  protected:
    void SetUp() override
    {
        // A fatal failure inside MakeScratch only returns from that function; the wrapper makes
        // SetUp stop too, before it changes the environment.
        ASSERT_NO_FATAL_FAILURE(
            MakeScratch("zamix-flock", {"CAD_HOME", "USER"}, {"cad/flock", "lib"}));
        setenv("CAD_HOME", (root / "cad").c_str(), 1);
        setenv("USER", "zamixtester", 1);
        flock_reset();
        pathTildeCacheForget();
        cwd = fs::current_path().string();
    }

    void TearDown() override
    {
        flock_reset();
        RemoveScratch();
    }

    // flock_init with its messages swallowed.
    static std::string init()
    {
        // The two streams are captured separately and joined with stdout first, so expected texts
        // follow that order and not the order of printing.
        CaptureStdout();
        CaptureStderr();
        flock_init();
        std::string out = GetCapturedStdout();
        return out + GetCapturedStderr();
    }

    // Opens a cell file the way the cell reader does; the messages go to *out.
    static FILE *openCell(const char *name, const char *mode, std::string *out = nullptr)
    {
        CaptureStdout();
        CaptureStderr();
        // The current directory is searched before ../lib, and the .zmx suffix lets tests name a
        // cell with or without it.
        FILE *f = PathOpen(name, mode, ".zmx", ".", "../lib", nullptr);
        std::string text = GetCapturedStdout();
        text += GetCapturedStderr();
        if (out != nullptr) *out = text;
        return f;
    }

    // Replaces the record of a.zmx with one in the layout the lock layer writes, using a fixed
    // date that tests can look for. flock_list must already exist, so init() has to run first. The
    // temporary stream closes at the end of the statement, which makes the record complete on disk
    // when the function returns.
    static void writeRecord(const std::string &host, int pid, const std::string &user)
    {
        std::ofstream("flock_list/a.zmx.lock")
            << "host: " << host << " pid: " << pid << " \nUSER: " << user
            << " ZAMIXID: lock_1\nPWD: /some/where\nTDstamp: Mon Jan  1 10:00:00 2024\n\n";
    }

    std::string cwd;
};

TEST_F(FlockTest, InitWritesTheRunRecordAndTheLink)
{
    // Cleared first, so that the value found below must come from flock_init.
    unsetenv("ZAMIXID");
    EXPECT_EQ(init(), "flock_list directory created.\n");
    ASSERT_TRUE(fs::is_directory("flock_list"));

    // The two files point at each other: link is an ordinary file holding the run record's path,
    // and the run record holds the path of this flock_list. The last part of that path, lock_ and
    // a number, is also the value of ZAMIXID.
    std::string runRecord = readFile("flock_list/link");
    std::string prefix = (root / "cad" / "flock" / "lock_").string();
    ASSERT_EQ(runRecord.compare(0, prefix.size(), prefix), 0) << runRecord;
    EXPECT_TRUE(std::regex_match(runRecord.substr(prefix.size()), std::regex("[1-9][0-9]*")));
    EXPECT_EQ(readFile(runRecord), cwd + "/flock_list");
    ASSERT_NE(getenv("ZAMIXID"), nullptr);
    EXPECT_EQ(std::string(getenv("ZAMIXID")), fs::path(runRecord).filename().string());

    // Removes the run record but leaves flock_list and its link, so the next start has no
    // directory to create and prints nothing.
    flock_remove_all();
    EXPECT_FALSE(fs::exists(runRecord));
    EXPECT_TRUE(fs::exists("flock_list/link"));
    EXPECT_TRUE(fs::is_directory("flock_list"));

    // A second start in the same directory finds flock_list there.
    flock_reset();
    EXPECT_EQ(init(), "");
}

TEST_F(FlockTest, WithoutCadHomeLockingIsDisabled)
{
    // Without CAD_HOME flock_list is still created, but opening a cell then works as if there were
    // no locks: flag 0, no announcement and no record.
    unsetenv("CAD_HOME");
    EXPECT_EQ(init(), "flock_list directory created.\n"
                      "Directory $CAD_HOME/flock/ not found: file locking disabled\n");
    std::ofstream("a.zmx") << "cell";
    std::string out;
    FILE *f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(out, "");
    EXPECT_EQ(flock_flag, 0);
    EXPECT_FALSE(fs::exists("flock_list/a.zmx.lock"));
    FILE *g = flock_lock_file("new.zmx", nullptr);
    EXPECT_EQ(g, nullptr);
    EXPECT_FALSE(fs::exists("flock_list/new.zmx.lock"));
}

TEST_F(FlockTest, OneRecordPerFileAndOneAnnouncement)
{
    init();
    std::ofstream("a.zmx") << "cell";

    std::string out;
    EXPECT_EQ(openCell("absent", "r", &out), nullptr);
    EXPECT_EQ(out, "");  // nothing opened yet, nothing announced

    FILE *f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The announcement comes with the first cell that is really opened. The second open below must
    // print nothing.
    EXPECT_EQ(out, "File locking is active.\n");
    EXPECT_EQ(flock_flag, 0);

    std::string record = readFile("flock_list/a.zmx.lock");
    // The groups are host, process id, ZAMIXID and directory. The day may be padded with a space,
    // as in "Jan  1", so its first place accepts either a blank or a digit.
    std::regex form("host: (\\S+) pid: ([0-9]+) \nUSER: zamixtester ZAMIXID: (\\S+)\n"
                    "PWD: (.*)\nTDstamp: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                    "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(record, m, form)) << record;
    EXPECT_EQ(m[1].str(), hostName());
    EXPECT_EQ(m[2].str(), std::to_string(getpid()));
    EXPECT_EQ(m[4].str(), cwd);

    f = openCell("a.zmx", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(out, "");
    EXPECT_EQ(flock_flag, 0);
    // Two entries are expected, the link and one record: opening the cell again under its full
    // name must not add another.
    EXPECT_EQ(std::distance(fs::directory_iterator("flock_list"), fs::directory_iterator()), 2);

    // Locks are looked up by the path of the record, not by the name of the cell.
    ASSERT_NE(flock_find("flock_list/a.zmx.lock"), nullptr);
    flock_remove_all();
    EXPECT_FALSE(fs::exists("flock_list/a.zmx.lock"));
}

TEST_F(FlockTest, OtherDirectoriesAreReadOnly)
{
    init();
    std::ofstream(root / "lib" / "b.zmx") << "library cell";

    std::string out;
    FILE *f = openCell("b", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The flag tells how the last open went: 0 as asked, 1 read-only because of another's lock, 2
    // read-only because the file lies outside the current directory.
    EXPECT_EQ(flock_flag, 2);

    // Asking to write gets a stream for reading, and the file is untouched.
    std::string abs = (root / "lib" / "b.zmx").string();
    f = openCell(abs.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(flock_flag, 2);
    // Output may be buffered, so a stream opened for reading can refuse the text in fputs or only
    // at the flush; either one passes.
    EXPECT_EQ(fputs("overwrite", f) == EOF || fflush(f) == EOF, true);
    fclose(f);
    EXPECT_EQ(readFile(abs), "library cell");
    EXPECT_FALSE(fs::exists("flock_list/b.zmx.lock"));

    // Files that are not cells never reach the lock layer.
    CaptureStdout();
    f = PathOpen("scmos.tech27", "w", nullptr, ".", nullptr, nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(fputs("tech", f), EOF);
    fclose(f);
    // The flag was still 2 from the library cell, so 0 shows that opening a file of another kind
    // sets it anew.
    EXPECT_EQ(flock_flag, 0);
    // Writing into ../lib is allowed here, since the read-only rule for other directories applies
    // to cells.
    f = PathOpen("out", "w", ".cif", "../lib", nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(flock_flag, 0);
    // Just the link is there; none of these opens left a record.
    EXPECT_EQ(std::distance(fs::directory_iterator("flock_list"), fs::directory_iterator()), 1);

    CaptureStdout();
    f = flock_lock_file("../lib/b.zmx", nullptr);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(GetCapturedStdout(), "Non-local filename <../lib/b.zmx> found flock_flag = 2\n");
    EXPECT_EQ(flock_flag, 2);
}

TEST_F(FlockTest, TwoProcessesSeeEachOthersLock)
{
    std::ofstream("a.zmx") << "shared cell";
    // One pipe for each direction: the child reports through locked once it has tried to take the
    // lock, and the parent ends the child's hold through release.
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // Text still buffered at the fork would be copied into the child and could be written twice.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another editor: takes the lock, holds it until told to exit.
        if (freopen("/dev/null", "w", stdout) == nullptr ||
            freopen("/dev/null", "w", stderr) == nullptr)
            _exit(4);
        // The fork copied the parent's lock state, so the child drops it and sets up the layer
        // under its own process id.
        flock_reset();
        flock_init();
        FILE *f = PathOpen("a", "r", ".zmx", ".", nullptr, nullptr);
        // Only a stream together with flag 0 counts as holding the lock; a read-only stream is
        // reported as n.
        char c = (f != nullptr && flock_flag == 0) ? 'y' : 'n';
        if (write(locked[1], &c, 1) != 1) _exit(2);
        if (read(release[0], &c, 1) != 1) _exit(3);
        flock_remove_all();
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking.
    close(locked[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(locked[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    // Runs only after the child has reported its lock, so the open below is sure to meet an
    // existing record.
    init();
    std::string out;
    FILE *f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(flock_flag, 1);
    // The child inherited USER and runs on this host, so the record names the same user; it still
    // locks because its process is alive. The 16 characters at the end of the time are day, clock
    // and year, as in " 1 10:00:00 2024".
    EXPECT_TRUE(std::regex_match(
        out, std::regex("File locking is active.\n"
                        "File a.zmx is locked by user zamixtester on host: " + hostName() + ".\n"
                        "  Directory: " + cwd + ",\n"
                        "  Time lock set:  [A-Z][a-z]{2} [A-Z][a-z]{2} .{16}\n"
                        "Read-only mode set.\n")))
        << out;

    // Asking to write a locked file does not truncate it.
    f = openCell("a", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(flock_flag, 1);
    fclose(f);
    EXPECT_EQ(readFile("a.zmx"), "shared cell");
    // Being refused the lock must not enter the other editor's record among those held here.
    EXPECT_EQ(flock_find("flock_list/a.zmx.lock"), nullptr);

    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status;
    // The child removes its record before it exits, so waiting for it ensures that the record is
    // gone before the next open.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(locked[0]);
    close(release[1]);

    // Once the other editor has ended, the file can be locked here.
    f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(flock_flag, 0);
    EXPECT_NE(flock_find("flock_list/a.zmx.lock"), nullptr);
    flock_remove_all();
}

TEST_F(FlockTest, StaleRecordOfThisUserAndHostDoesNotLock)
{
    init();
    std::ofstream("a.zmx") << "cell";
    int dead = deadPid();
    writeRecord(hostName(), dead, "zamixtester");

    std::string out;
    FILE *f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(flock_flag, 0);
    EXPECT_NE(out.find("no longer runs"), std::string::npos) << out;
    // The stale record was replaced by one of this process. The blank after the number keeps id 12
    // from matching 123.
    EXPECT_NE(readFile("flock_list/a.zmx.lock").find("pid: " + std::to_string(getpid()) + " "),
              std::string::npos);
    EXPECT_NE(flock_find("flock_list/a.zmx.lock"), nullptr);
}

TEST_F(FlockTest, RecordsOfOthersStillLock)
{
    init();
    std::ofstream("a.zmx") << "cell";
    int dead = deadPid();
    // A record is discarded only if user and host match and the process is gone. Each case breaks
    // one of these conditions and leaves the others met.
    struct {
        std::string host;
        int pid;
        std::string user;
    } cases[] = {
        {hostName(), dead, "someoneelse"},       // another user's record
        {"otherhost.example", dead, "zamixtester"},  // a process on another host
        {hostName(), 1, "zamixtester"},          // a process that still runs
    };
    for (auto &c : cases) {
        writeRecord(c.host, c.pid, c.user);
        std::string out;
        FILE *f = openCell("a", "r", &out);
        ASSERT_NE(f, nullptr);
        fclose(f);
        EXPECT_EQ(flock_flag, 1) << c.host << " " << c.user;
        EXPECT_NE(out.find("is locked by user " + c.user + " on host: " + c.host + "."),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("  Time lock set:  Mon Jan  1 10:00:00 2024\n"), std::string::npos);
        // Checked in every round, because a lock taken by mistake would make the next case open
        // with flag 0.
        EXPECT_EQ(flock_find("flock_list/a.zmx.lock"), nullptr);
    }

    // A record with nothing in it still makes the file read-only.
    std::ofstream("flock_list/a.zmx.lock", std::ios::trunc);
    std::string out;
    FILE *f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(flock_flag, 1);
    EXPECT_NE(out.find("locked by user unknown"), std::string::npos) << out;

    flock_remove_all();
    EXPECT_TRUE(fs::exists("flock_list/a.zmx.lock"));  // not ours: left alone
}

TEST_F(FlockTest, NewCellsAndTheListing)
{
    init();
    std::ofstream("a.zmx") << "cell";
    FILE *f = openCell("a", "r");
    ASSERT_NE(f, nullptr);
    fclose(f);

    // A new cell whose file does not exist yet is locked without a stream.
    CaptureStdout();
    EXPECT_EQ(flock_lock_file("new.zmx", nullptr), nullptr);
    EXPECT_EQ(flock_lock_file("new.zmx", nullptr), nullptr);  // ours already
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(flock_flag, 0);
    EXPECT_TRUE(fs::exists("flock_list/new.zmx.lock"));

    CaptureStdout();
    flock_print_list();
    std::string list = GetCapturedStdout();
    // Entries are numbered from 1 in the order they were locked, a.zmx before new.zmx. Only the
    // start of the listing is compared in full, as the rest holds the time and the run's id.
    std::string head = "\nList of locked files: hostname: " + hostName() +
                       ", pid: " + std::to_string(getpid()) + "\n 1: flock_list/a.zmx.lock\n"
                       "      host: " + hostName();
    EXPECT_EQ(list.compare(0, head.size(), head), 0) << list;
    EXPECT_NE(list.find("\n 2: flock_list/new.zmx.lock\n      host: "), std::string::npos);
    EXPECT_NE(list.find("      USER: zamixtester ZAMIXID: "), std::string::npos);

    CaptureStdout();
    flock_close(nullptr, nullptr, "a.zmx");
    flock_close_wlist();
    // The captured text covers both calls, so flock_close itself must print nothing.
    EXPECT_EQ(GetCapturedStdout(), "flock_close_wlist called.\n");

    flock_remove_all();
    EXPECT_FALSE(fs::exists("flock_list/a.zmx.lock"));
    EXPECT_FALSE(fs::exists("flock_list/new.zmx.lock"));
}

TEST_F(FlockTest, RecordThatCannotBeCreatedIsReportedOnce)
{
    init();
    // The cell's name fits a directory entry, its record's name (".lock"
    // added) does not; permissions would not stop a superuser.
    std::string name = std::string(251 - 4, 'c') + ".zmx";
    // The cell's name is 247 letters plus .zmx, 251 characters. Adding .lock makes 256, one more
    // than the usual limit of 255 for a directory entry.
    std::string record = "flock_list/" + name + ".lock";
    std::ofstream(name) << "cell";

    std::string out;
    FILE *f = openCell(name.c_str(), "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(out, "File locking is active.\nfopen of lock_record " + record + " failed!\n");
    EXPECT_EQ(flock_flag, 0);
    // The lock counts as held even though its record could not be written; this is what keeps the
    // second open quiet.
    EXPECT_NE(flock_find(record.c_str()), nullptr);

    // Held from now on: the file opens as asked without a second complaint.
    f = openCell(name.c_str(), "a", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(out, "");
    EXPECT_EQ(flock_flag, 0);

    CaptureStdout();
    CaptureStderr();
    // The lock is in the list but has no file behind it, so removing the record fails and the user
    // is told to do it by hand.
    flock_remove_all();
    out = GetCapturedStdout();
    out += GetCapturedStderr();
    EXPECT_EQ(out, "Could not remove lock record " + record + ". Please remove manually.\n");
}

TEST_F(FlockTest, WithoutInitNothingIsLocked)
{
    // The cell-usage tool opens cell files without setting the layer up.
    std::ofstream("a.zmx") << "cell";
    std::string out;
    FILE *f = openCell("a", "r", &out);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(out, "");
    EXPECT_EQ(flock_flag, 0);
    EXPECT_FALSE(fs::exists("flock_list"));
    // Must also cope with a layer that was not set up and holds no locks.
    flock_remove_all();
}

}  // namespace
