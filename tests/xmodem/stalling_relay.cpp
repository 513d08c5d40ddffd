/*
 * Copies bytes unchanged both ways between two descriptors on a thread of its own, and silences
 * the way from a to b once, after a given number of bytes. The constructor makes the stop pipe and
 * starts run, which polls, reads into a queue per way and writes the queues out. The silence does
 * not hold the way back. The destructor wakes the thread through the pipe and joins it, so both
 * descriptors must stay open until then.
 */
#include "stalling_relay.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace xmtest {

namespace {
using Clock = std::chrono::steady_clock;

// One direction of the line: what was read from `from` and still waits to go to `to`.
struct Direction {
    int from;
    int to;
    QByteArray pending;
    // Counted on writing rather than reading, so the stall's place does not depend on how the
    // bytes are cut into reads.
    long long passed = 0; // bytes written to `to` so far
    bool ended = false;   // `from` hung up: nothing more to read
};

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
} // namespace

StallingRelay::StallingRelay(int a, int b, long long stallAfter, std::chrono::milliseconds stall) : a_(a), b_(b) {
    // Without the pipe no thread starts and nothing is carried; the destructor then has nothing to
    // join.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    thread_ = std::thread([=, this] { run(stallAfter, stall); });
}

StallingRelay::~StallingRelay() {
    if (thread_.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : stopPipe_)
        if (fd >= 0)
            ::close(fd);
}

void StallingRelay::run(long long stallAfter, std::chrono::milliseconds stall) {
    setNonBlocking(a_);
    setNonBlocking(b_);
    Direction ways[2] = {{a_, b_, {}}, {b_, a_, {}}};
    // Never reset, which limits the relay to one silence.
    bool stalled = false;           // the silence has begun (and perhaps ended)
    Clock::time_point resume{};     // when the held direction goes on
    char chunk[4096];
    for (;;) {
        const bool holding = stalled && Clock::now() < resume;
        pollfd fds[5] = {{stopPipe_[0], POLLIN, 0}};
        int n = 1;
        int slot[2][2] = {{-1, -1}, {-1, -1}};
        for (int w = 0; w < 2; ++w) {
            if (!ways[w].ended && ways[w].pending.size() < 65536) {
                slot[w][0] = n;
                fds[n++] = {ways[w].from, POLLIN, 0};
            }
            // During the silence no write entry is asked for, as a ready far side would make poll
            // return at once, over and over. Reading goes on until 65536 bytes wait.
            if (!ways[w].pending.isEmpty() && !(w == 0 && holding)) {
                slot[w][1] = n;
                fds[n++] = {ways[w].to, POLLOUT, 0};
            }
        }
        const auto untilResume = std::chrono::ceil<std::chrono::milliseconds>(resume - Clock::now()).count();
        // The deadline may pass between the two clock readings, and a negative timeout would make
        // poll wait without end, hence the floor of 0. A long silence is waited out in rounds of
        // at most 1000 ms.
        const int wait = holding ? int(std::clamp<long long>(untilResume, 0, 1000)) : 1000;
        if (::poll(fds, nfds_t(n), wait) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        for (int w = 0; w < 2; ++w) {
            Direction &way = ways[w];
            const short seen = slot[w][0] >= 0 ? fds[slot[w][0]].revents : 0;
            if (seen & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::read(way.from, chunk, sizeof chunk);
                way.ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
                if (got > 0)
                    way.pending.append(chunk, got);
            }
            if (slot[w][1] < 0 || !fds[slot[w][1]].revents)
                continue;
            // Up to the stall's point, then nothing until it is over.
            qsizetype size = way.pending.size();
            // With stallAfter 1000, 900 passed and 300 waiting, at most 100 go out now and the
            // other 200 stay until the silence is over. With stallAfter 0 the size is 0, nothing
            // is written and the silence begins below.
            if (w == 0 && !stalled)
                size = qsizetype(std::min<long long>(size, stallAfter - way.passed));
            // Zero stands for no attempt, so the error branch does not act on an old errno.
            const ssize_t put = size > 0 ? ::write(way.to, way.pending.constData(), size_t(size)) : 0;
            if (put > 0) {
                way.pending.remove(0, put);
                way.passed += put;
            } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                way.pending.clear(); // the far side hung up
                way.ended = true;
            }
            if (w == 0 && !stalled && way.passed >= stallAfter) {
                stalled = true;
                resume = Clock::now() + stall;
            }
        }
    }
}

} // namespace xmtest
