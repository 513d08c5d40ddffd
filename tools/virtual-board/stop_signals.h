#pragma once
// SIGTERM and SIGINT end the board cleanly. Both stay blocked except while the board waits
// on the line (ppoll with waitMask()), so a signal cannot slip in between the check of
// stopRequested() and the wait: it interrupts the wait instead.

#include <csignal>

void installStopSignals();
bool stopRequested();
const sigset_t &waitMask();
