#include "direct_receivers.h"

#include "va_comm_component.h"

namespace comm {

bool DirectReceivers::deliver(const char *data, qsizetype size) {
    std::lock_guard lock(mutex_);
    // With none active the batch waits at the port as before: one that becomes active in the
    // same turn of the user-interface thread (a transfer's start) still gets it.
    if (!active())
        return false;
    for (TVaCommComponent *component : std::as_const(active_))
        component->ReceiveData(data, int(size));
    return true;
}

void DirectReceivers::set(bool direct, const QList<TVaCommComponent *> &active) {
    std::lock_guard lock(mutex_);
    active_ = active;
    activeNow_.store(direct && !active.isEmpty(), std::memory_order_relaxed);
}

} // namespace comm
