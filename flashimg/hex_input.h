#pragma once
// Character source for the record reader.
//
// Reads the HEX file in large chunks (one system call per 64 KiB, not per character) or walks
// a buffer already in memory (tests, fuzzing). `get` is the reader's hot path and stays inline.
// A read error is remembered and ends the input, so the converter can refuse to report
// success on a file it could not read through.

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace flashimg {

class HexInput {
public:
    explicit HexInput(std::FILE *file);          // not owned; read from its current position
    explicit HexInput(std::string_view memory);  // not copied; must outlive the input

    // Next character as 0..255, or -1 at the end of the input.
    int get() {
        if (cur_ == end_ && !refill())
            return -1;
        return *cur_++;
    }

    bool readFailed() const { return readFailed_; }

private:
    bool refill();

    std::FILE *file_ = nullptr;
    std::vector<unsigned char> chunk_;
    const unsigned char *cur_ = nullptr;
    const unsigned char *end_ = nullptr;
    bool readFailed_ = false;
};

} // namespace flashimg
