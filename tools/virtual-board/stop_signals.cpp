/*
 * Turns SIGTERM and SIGINT into a flag for the board's loops to check. installStopSignals() must
 * run before waitMask() is used, because it fills that mask.
 */
#include "stop_signals.h"

namespace {
volatile std::sig_atomic_t stopFlag = 0;
sigset_t unblockedMask;

void onStopSignal(int) { stopFlag = 1; }
} // namespace

void installStopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSet, &unblockedMask);
    // Both are removed even if the process inherited them blocked; otherwise they could not
    // interrupt a wait.
    sigdelset(&unblockedMask, SIGTERM);
    sigdelset(&unblockedMask, SIGINT);

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A log reader that goes away must not end the board.
    std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return stopFlag != 0; }

const sigset_t &waitMask() { return unblockedMask; }
