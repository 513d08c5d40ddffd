/*
 * Hands out characters from the stretch between cur_ and end_, which lies in a caller's buffer or
 * in a chunk refilled from the file. Both skipPastColon and take call fill, which moves the unread
 * tail to the front before reading on. Once the file gives nothing more, file_ becomes null and
 * later fills return at once.
 */
#include "hex_input.h"

#include <cerrno>
#include <cstring>

namespace flashimg {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
}

// The extra kMaxTake leaves room for a kept tail in front of a full chunk.
HexInput::HexInput(std::FILE *file) : file_(file), chunk_(kChunkSize + kMaxTake) {
    cur_ = end_ = chunk_.data();
}

HexInput::HexInput(std::string_view memory)
    : cur_(reinterpret_cast<const unsigned char *>(memory.data())),
      end_(cur_ + memory.size()) {}

void HexInput::fill(std::size_t n) {
    if (!file_ || std::size_t(end_ - cur_) >= n)
        return;
    // Keep the unread tail, then read a chunk behind it.
    const std::size_t kept = std::size_t(end_ - cur_);
    std::memmove(chunk_.data(), cur_, kept);
    std::size_t have = kept;
    while (have < n) {
        const std::size_t got = std::fread(chunk_.data() + have, 1, chunk_.size() - have, file_);
        if (got == 0) {
            if (std::ferror(file_) != 0)
                readError_ = errno != 0 ? errno : EIO;
            file_ = nullptr;
            break;
        }
        have += got;
    }
    cur_ = chunk_.data();
    end_ = cur_ + have;
}

bool HexInput::skipPastColon() {
    for (;;) {
        if (const void *colon = std::memchr(cur_, ':', std::size_t(end_ - cur_))) {
            cur_ = static_cast<const unsigned char *>(colon) + 1;
            return true;
        }
        cur_ = end_;
        fill(1);
        if (cur_ == end_)
            return false;
    }
}

const unsigned char *HexInput::take(std::size_t n) {
    fill(n);
    const std::size_t have = std::size_t(end_ - cur_);
    // Reading from a file, this points into chunk_, whose contents the next refill overwrites, so
    // decode the stretch before asking for more.
    const unsigned char *stretch = cur_;
    if (have < n) {
        std::memcpy(padded_.data(), cur_, have);
        std::memset(padded_.data() + have, 0xFF, n - have);
        stretch = padded_.data();
        cur_ = end_;
    } else {
        cur_ += n;
    }
    return stretch;
}

} // namespace flashimg
