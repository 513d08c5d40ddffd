/*
 * Copies bytes both ways between two descriptors on a thread of its own and lets a judge decide
 * what happens to each byte read. The two constructors differ in the judge they pass to start,
 * which makes the stop pipe and launches run. There each way reads into its queue, applies the
 * verdicts and writes the queue out when the far side takes it. The judge runs on the relay's
 * thread, so what it refers to must stay valid, and both descriptors open, until the destructor
 * has joined that thread.
 */
#include "noisy_relay.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <unistd.h>

namespace xmtest {

namespace {
// One direction of the line: what was read from `from` and still waits to go to `to`.
struct Direction {
    int from;
    int to;
    QByteArray pending;
    bool ended = false; // `from` hung up: nothing more to read
    std::chrono::steady_clock::time_point heldUntil{}; // a stall: nothing goes out before
};

constexpr char kCorruptionBits = 0x55;
constexpr int kNoFault = -1;

// The flag sits on the open file description, so it outlasts the relay and holds for other users
// of the descriptor too.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
} // namespace

NoisyRelay::NoisyRelay(int a, int b, Fault fault, double rate, std::uint32_t seed) : a_(a), b_(b) {
    // Shared, because a Judge must be copyable and the lambda's call is const, yet the generator's
    // state has to advance from byte to byte.
    const auto random = std::make_shared<std::mt19937>(seed);
    start([=](int, unsigned char) {
        std::bernoulli_distribution hit(rate);
        // Starts at 1, since flipping no bits would leave a byte unchanged that is counted as
        // corrupted.
        std::uniform_int_distribution<int> flip(1, 255);
        if (!hit(*random))
            return Verdict{kNoFault, 0};
        return Verdict{int(fault), fault == Fault::Corrupt ? char(flip(*random)) : char(0)};
    });
}

NoisyRelay::NoisyRelay(int a, int b, ChosenFaults faults) : a_(a), b_(b) {
    stall_ = faults.stall;
    start([choose = std::move(faults.choose)](int way, unsigned char byte) {
        const std::optional<Fault> fault = choose(way, byte);
        return Verdict{fault ? int(*fault) : kNoFault, kCorruptionBits};
    });
}

void NoisyRelay::start(Judge judge) {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    thread_ = std::thread([this, judge = std::move(judge)] { run(judge, stall_); });
}

NoisyRelay::~NoisyRelay() {
    // No thread exists when the pipe could not be made. Otherwise the pipe stays open until after
    // the join, as the thread polls it.
    if (thread_.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : stopPipe_)
        if (fd >= 0)
            ::close(fd);
}

void NoisyRelay::run(const Judge &judge, std::chrono::milliseconds stall) {
    using Clock = std::chrono::steady_clock;
    setNonBlocking(a_);
    setNonBlocking(b_);
    Direction ways[2] = {{a_, b_, {}, false}, {b_, a_, {}, false}};
    char chunk[4096];
    for (;;) {
        // Room for the stop pipe plus a read and a write entry per way; a slot of -1 marks an
        // entry not asked for in this round.
        pollfd fds[5] = {{stopPipe_[0], POLLIN, 0}};
        int n = 1;
        int slot[2][2] = {{-1, -1}, {-1, -1}};
        const Clock::time_point now = Clock::now();
        int waitMs = 1000;
        for (int w = 0; w < 2; ++w) {
            // A full queue stops the reading, so a slow far side holds the sender back. The last
            // read can overshoot: 65535 waiting bytes and a chunk of 4096, all doubled, make
            // 73727.
            if (!ways[w].ended && ways[w].pending.size() < 65536) {
                slot[w][0] = n;
                fds[n++] = {ways[w].from, POLLIN, 0};
            }
            if (now < ways[w].heldUntil) {
                // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on a zero timeout
                // until the hold ends.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(ways[w].heldUntil - now);
                waitMs = std::min(waitMs, int(left.count()));
            } else if (!ways[w].pending.isEmpty()) {
                slot[w][1] = n;
                fds[n++] = {ways[w].to, POLLOUT, 0};
            }
        }
        if (::poll(fds, nfds_t(n), waitMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        for (int w = 0; w < 2; ++w) {
            Direction &way = ways[w];
            const short seen = slot[w][0] >= 0 ? fds[slot[w][0]].revents : 0;
            if (seen & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::read(way.from, chunk, sizeof chunk);
                way.ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
                for (ssize_t i = 0; i < got; ++i) {
                    const auto [fault, bits] = judge(w, static_cast<unsigned char>(chunk[i]));
                    if (fault == kNoFault) {
                        way.pending.append(chunk[i]);
                        continue;
                    }
                    // A dropped byte matches no branch below: it is counted and never queued.
                    ++faults_;
                    if (fault == int(Fault::Corrupt))
                        way.pending.append(char(chunk[i] ^ bits));
                    else if (fault == int(Fault::Duplicate))
                        way.pending.append(2, chunk[i]);
                    else if (fault == int(Fault::Stall)) {
                        way.heldUntil = Clock::now() + stall;
                        way.pending.append(chunk[i]);
                    }
                }
            }
            if (slot[w][1] >= 0 && fds[slot[w][1]].revents) {
                const ssize_t put = ::write(way.to, way.pending.constData(), size_t(way.pending.size()));
                if (put > 0) {
                    way.pending.remove(0, put);
                } else if (errno != EAGAIN && errno != EINTR) {
                    way.pending.clear(); // the far side hung up
                    way.ended = true;
                }
            }
        }
    }
}

} // namespace xmtest
