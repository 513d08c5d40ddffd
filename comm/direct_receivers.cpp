#include "direct_receivers.h"

#include <algorithm>
#include <limits>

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

qsizetype DirectReceivers::room() {
    std::lock_guard lock(mutex_);
    qsizetype room = std::numeric_limits<qsizetype>::max();
    // Every component is asked: each one that is full must know that the port waits for it.
    for (TVaCommComponent *component : std::as_const(active_))
        room = std::min(room, component->ReceiveRoom());
    return room;
}

void DirectReceivers::set(bool direct, const QList<TVaCommComponent *> &active) {
    std::lock_guard lock(mutex_);
    active_ = active;
    activeNow_.store(direct && !active.isEmpty(), std::memory_order_relaxed);
}

} // namespace comm
