#pragma once
// A line that damages what it carries: a thread that copies bytes both ways between two
// file descriptors (the master sides of two pseudo-terminals, or a pseudo-terminal and a
// device made by socat) and either, byte by byte, drops, corrupts or doubles them at a given
// rate, or damages one byte it is told to pick. The random faults come from a generator
// with a fixed seed, so a run can be repeated.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace xmtest {

// Stall holds the byte and everything after it on its way for a while, then lets it go.
enum class Fault { Drop, Corrupt, Duplicate, Stall };

// Chosen faults on an otherwise clean line. `choose` sees every byte once, in the order the
// relay reads them (way 0 from `a` to `b`, way 1 back), and tells which fault that byte
// meets, if any (a corrupted byte has a fixed pattern of bits flipped, a stall lasts `stall`).
struct ChosenFaults {
    std::function<std::optional<Fault>(int way, unsigned char byte)> choose;
    std::chrono::milliseconds stall{0};
};

class NoisyRelay {
public:
    // Starts at once; neither descriptor is owned. `rate` is the chance per byte.
    NoisyRelay(int a, int b, Fault fault, double rate, std::uint32_t seed);
    NoisyRelay(int a, int b, ChosenFaults faults);
    ~NoisyRelay(); // stops the thread
    NoisyRelay(const NoisyRelay &) = delete;
    NoisyRelay &operator=(const NoisyRelay &) = delete;

    // How many bytes were damaged so far, both ways.
    int faults() const { return faults_; }

private:
    // What happens to one byte: nothing (-1) or a fault, and the bits a corruption flips.
    struct Verdict {
        int fault;
        char bits;
    };
    using Judge = std::function<Verdict(int way, unsigned char byte)>;
    void start(Judge judge);
    void run(const Judge &judge, std::chrono::milliseconds stall);

    const int a_, b_;
    int stopPipe_[2] = {-1, -1};
    std::atomic<int> faults_{0};
    std::chrono::milliseconds stall_{0};
    std::thread thread_;
};

} // namespace xmtest
