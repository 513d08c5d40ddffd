/*
 * Each wait advances both counters, delivers that wait's answer, then runs onWait.
 */
#include "fake_loader_host.h"

void FakeLoaderHost::waitForMessages() {
    ++waits;
    ++ticks_;
    board_ += answers.value(waits);
    if (onWait)
        onWait();
}
