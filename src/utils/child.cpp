// Child processes: every child the editor forks is registered, so that a
// wait for one child that reaps another keeps the other's exit status for
// its own wait later.

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

#include "utils/utils.h"

struct ChildRec {
    int cr_pid;
    int cr_status;      // -1 until the child is reaped
    int cr_pending;     // 1 until the child is reaped
    ChildRec *cr_next;
};

// Newest first.
static ChildRec *childTable = nullptr;

static ChildRec **childFind(int pid)
{
    ChildRec **pp = &childTable;
    while (*pp != nullptr && (*pp)->cr_pid != pid) pp = &(*pp)->cr_next;
    return pp;
}

// The system wait for any child; a signal that interrupts it is no failure,
// but a terminate signal must act at once (the wait may last as long as the
// user reads in the pager).
static int childWaitSystem(int *status)
{
    int pid;
    do {
        if (NiceAbortWakeProc != nullptr) (*NiceAbortWakeProc)();
        pid = (int)wait(status);
    } while (pid < 0 && errno == EINTR);
    return pid;
}

void ChildRegister(int pid)
{
    ChildRec *cr = (ChildRec *)mallocZamix(sizeof(ChildRec));
    cr->cr_pid = pid;
    cr->cr_status = -1;
    cr->cr_pending = 1;
    cr->cr_next = childTable;
    childTable = cr;
}

int ChildWait(int pid, int *status)
{
    ChildRec *cr = *childFind(pid);
    if (cr == nullptr) return -1;

    int result = cr->cr_status;
    while (cr->cr_pending) {
        int st;
        int reaped = childWaitSystem(&st);
        if (reaped < 0) return -1;
        ChildRec *other = *childFind(reaped);
        if (other != nullptr) {
            other->cr_status = st;
            other->cr_pending = 0;
        }
        result = st;
    }

    ChildRec **pp = childFind(pid);
    *pp = cr->cr_next;
    freeZamix(cr);
    if (status != nullptr) *status = result;
    return 1;
}

int ChildWaitAny(int *status)
{
    for (ChildRec **pp = &childTable; *pp != nullptr; pp = &(*pp)->cr_next) {
        ChildRec *cr = *pp;
        if (cr->cr_pending) continue;
        int pid = cr->cr_pid, st = cr->cr_status;
        *pp = cr->cr_next;
        freeZamix(cr);
        if (status != nullptr) *status = st;
        return pid;
    }
    if (childTable == nullptr) return -1;

    int st;
    int pid = childWaitSystem(&st);
    if (pid < 0) return -1;
    ChildRec **pp = childFind(pid);
    if (*pp != nullptr) {
        ChildRec *cr = *pp;
        *pp = cr->cr_next;
        freeZamix(cr);
    }
    if (status != nullptr) *status = st;
    return pid;
}

int ChildPoll(int pid)
{
    ChildRec *cr = *childFind(pid);
    if (cr == nullptr) return -1;
    if (!cr->cr_pending) return 1;
    int st, reaped;
    do reaped = (int)waitpid(pid, &st, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped < 0) return -1;
    if (reaped == 0) return 0;
    cr->cr_status = st;
    cr->cr_pending = 0;
    return 1;
}
