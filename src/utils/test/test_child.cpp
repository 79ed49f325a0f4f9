// Child processes: waits that reap other children keep their statuses.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "utils/utils.h"

namespace {

// A child that ends at once with the status.
pid_t quickChild(int status)
{
    pid_t pid = fork();
    if (pid == 0) _exit(status);
    return pid;
}

// Waits until the child has ended, without reaping it.
void awaitZombie(pid_t pid)
{
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT), 0);
}

// A child that ends with the status released once a byte comes through the
// gate, else with failed; *gateFd is the gate's write end.
void gatedChild(int released, int failed, int *gateFd, pid_t *pid)
{
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    *pid = fork();
    ASSERT_GE(*pid, 0);
    if (*pid == 0) {
        close(gate[1]);
        char c;
        _exit(read(gate[0], &c, 1) == 1 ? released : failed);
    }
    close(gate[0]);
    *gateFd = gate[1];
}

// An unregistered child that writes one byte to fd after a pause, so that a
// child reading the other end ends only once a wait is under way. The
// caller closes fd afterwards.
pid_t delayedRelease(int fd)
{
    pid_t pid = fork();
    if (pid == 0) {
        usleep(300000);
        _exit(write(fd, "x", 1) == 1 ? 0 : 1);
    }
    return pid;
}

// TRUE while the child is still there to be reaped by the system wait.
bool unreaped(pid_t pid)
{
    siginfo_t info;
    info.si_pid = 0;
    return waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT | WNOHANG) == 0;
}

TEST(ChildWait, StatusOfAChildReapedMeanwhileIsKept)
{
    int gate;
    pid_t a;
    ASSERT_NO_FATAL_FAILURE(gatedChild(5, 6, &gate, &a));
    pid_t b = quickChild(3);
    ChildRegister(a);
    ChildRegister(b);
    awaitZombie(b);

    // An unregistered child that lets A end a little later.
    pid_t opener = delayedRelease(gate);
    close(gate);

    int status = -7;
    EXPECT_EQ(ChildWait(a, &status), 1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_FALSE(unreaped(b));  // reaped on the way, its status recorded

    status = -7;
    EXPECT_EQ(ChildWait(b, &status), 1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ChildWait(b, &status), -1);  // no longer registered

    // The opener was reaped too (never registered) unless it ended last.
    if (unreaped(opener)) waitpid(opener, nullptr, 0);
}

TEST(ChildWait, UnregisteredIdsAreNotWaitedFor)
{
    pid_t stray = quickChild(9);
    awaitZombie(stray);
    int status = -7;
    EXPECT_EQ(ChildWait(stray, &status), -1);
    EXPECT_EQ(status, -7);
    EXPECT_TRUE(unreaped(stray));  // no system wait was made

    pid_t registered = quickChild(0);
    ChildRegister(registered);
    EXPECT_EQ(ChildWait(registered, nullptr), 1);  // the status pointer is optional
    // The stray child may have been reaped on the way; the table never knew it.
    if (unreaped(stray)) {
        int s;
        ASSERT_EQ(waitpid(stray, &s, 0), stray);
        EXPECT_EQ(WEXITSTATUS(s), 9);
    }
}

TEST(ChildWait, KilledChildReportsTheSignal)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pause();
        _exit(0);
    }
    ChildRegister(pid);
    kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(ChildWait(pid, &status), 1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(ChildWaitAny, RecordedChildrenComeFirst)
{
    int status = -7;
    EXPECT_EQ(ChildWaitAny(&status), -1);  // empty table

    int gate;
    pid_t q;
    ASSERT_NO_FATAL_FAILURE(gatedChild(2, 8, &gate, &q));
    pid_t p = quickChild(1);
    ChildRegister(p);
    ChildRegister(q);
    awaitZombie(p);
    pid_t opener = delayedRelease(gate);
    close(gate);

    // Waiting for q reaps p first and records it.
    EXPECT_EQ(ChildWait(q, &status), 1);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_FALSE(unreaped(p));

    EXPECT_EQ(ChildWaitAny(&status), p);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ChildWaitAny(&status), -1);
    if (unreaped(opener)) waitpid(opener, nullptr, 0);

    // With only pending children it waits for one.
    pid_t r = quickChild(4);
    ChildRegister(r);
    EXPECT_EQ(ChildWaitAny(&status), r);
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(ChildWait(r, &status), -1);  // its record went with it
}

TEST(ChildPoll, ReapsAnEndedChildAndKeepsItsStatus)
{
    int gate;
    pid_t pid;
    ASSERT_NO_FATAL_FAILURE(gatedChild(7, 8, &gate, &pid));
    EXPECT_EQ(ChildPoll(pid), -1);  // not registered
    ChildRegister(pid);
    EXPECT_EQ(ChildPoll(pid), 0);  // still running
    ASSERT_EQ(write(gate, "x", 1), 1);
    close(gate);
    awaitZombie(pid);
    EXPECT_EQ(ChildPoll(pid), 1);
    EXPECT_FALSE(unreaped(pid));  // no zombie left
    EXPECT_EQ(ChildPoll(pid), 1);  // and it stays ended
    int status = -7;
    EXPECT_EQ(ChildWait(pid, &status), 1);  // at once, with the kept status
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
