#include "hex_input.h"

namespace flashimg {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
}

HexInput::HexInput(std::FILE *file) : file_(file), chunk_(kChunkSize) {}

HexInput::HexInput(std::string_view memory)
    : cur_(reinterpret_cast<const unsigned char *>(memory.data())),
      end_(cur_ + memory.size()) {}

bool HexInput::refill() {
    if (!file_)
        return false;
    const std::size_t n = std::fread(chunk_.data(), 1, chunk_.size(), file_);
    if (n == 0) {
        readFailed_ = readFailed_ || std::ferror(file_) != 0;
        return false;
    }
    cur_ = chunk_.data();
    end_ = cur_ + n;
    return true;
}

} // namespace flashimg
