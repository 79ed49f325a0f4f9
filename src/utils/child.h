// utils: child processes registered and waited for.
#pragma once

// Records a forked child so that ChildWait can reap it later.
void ChildRegister(int pid);
// Waits for that registered child; 1 with its wait status in *status (when
// given), -1 when it is not registered or the system wait fails. Children
// reaped meanwhile keep their status for their own wait.
int ChildWait(int pid, int *status);
// A child that has ended (an already reaped one first); its id, or -1.
int ChildWaitAny(int *status);
// Reaps the registered child without waiting when it has ended, keeping its
// status for its ChildWait: 1 when it has ended, 0 while it runs, -1 when it
// is not registered or the system wait fails.
int ChildPoll(int pid);
