#pragma once
// The way back to a port's I/O thread for a component that takes data on any thread and ran
// out of room (va_comm_component.h): the I/O thread stopped taking bytes from the device for
// it, and `request` has it take them again.
//
// Shared by the port and its attached components, like the output queue, so that a worker
// thread may call it while the user-interface thread closes the port: a closed one does nothing.

#include <functional>
#include <mutex>

namespace comm {

class ReadResume {
public:
    // User-interface thread: `resume` is called, under the lock, for every request until close.
    void open(std::function<void()> resume);
    void close();

    // Any thread.
    void request();

private:
    std::mutex mutex_;
    std::function<void()> resume_;
};

} // namespace comm
