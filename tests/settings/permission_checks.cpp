/*
 * Works through raw capget and capset calls with pid 0, which means the calling thread, so an
 * object has to be destroyed on the thread that made it. The destructor does nothing unless the
 * constructor's change succeeded.
 */
#include "permission_checks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    bool get() { return syscall(SYS_capget, &header, data) == 0; }
    bool set() { return syscall(SYS_capset, &header, data) == 0; }
};

} // namespace

PermissionChecksOn::PermissionChecksOn() {
    Capabilities caps;
    if (!caps.get() || (caps.data[0].effective & kOverrides) == 0)
        return;
    savedEffective_ = caps.data[0].effective;
    // The permitted set keeps these bits, and that is what allows the destructor to raise them
    // again.
    caps.data[0].effective &= ~kOverrides;
    changed_ = caps.set();
}

PermissionChecksOn::~PermissionChecksOn() {
    Capabilities caps;
    if (!changed_ || !caps.get())
        return;
    caps.data[0].effective = savedEffective_;
    caps.set();
}
