#pragma once
// A line that damages what it carries: a thread that copies bytes both ways between two
// file descriptors (the master sides of two pseudo-terminals, or a pseudo-terminal and a
// device made by socat) and, byte by byte, drops, corrupts or doubles them at a given rate.
// The faults come from a generator with a fixed seed, so a run can be repeated.

#include <atomic>
#include <cstdint>
#include <thread>

namespace xmtest {

enum class Fault { Drop, Corrupt, Duplicate };

class NoisyRelay {
public:
    // Starts at once; neither descriptor is owned. `rate` is the chance per byte.
    NoisyRelay(int a, int b, Fault fault, double rate, std::uint32_t seed);
    ~NoisyRelay(); // stops the thread
    NoisyRelay(const NoisyRelay &) = delete;
    NoisyRelay &operator=(const NoisyRelay &) = delete;

    // How many bytes were damaged so far, both ways.
    int faults() const { return faults_; }

private:
    void run(Fault fault, double rate, std::uint32_t seed);

    const int a_, b_;
    int stopPipe_[2] = {-1, -1};
    std::atomic<int> faults_{0};
    std::thread thread_;
};

} // namespace xmtest
