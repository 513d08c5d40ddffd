#pragma once
// Character source for the record reader.
//
// Reads the HEX file in large chunks (one system call per 64 KiB, not per character) or walks
// a buffer already in memory (tests, fuzzing). The reader asks for whole stretches of a record
// at a time (`take`), which it then decodes straight from the buffer; past the end of the input
// a stretch is completed with 0xFF characters, which are no hexadecimal digits, so that the
// reader takes a record cut short for a faulty one.
// A read error is remembered (with its errno) and ends the input, so the converter can refuse
// to report success on a file it could not read through.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace flashimg {

class HexInput {
public:
    static constexpr std::size_t kMaxTake = 512; // the longest stretch of one record

    explicit HexInput(std::FILE *file);          // not owned; read from its current position
    explicit HexInput(std::string_view memory);  // not copied; must outlive the input

    // Skips every character up to and including the next ':'; false when the input ends first.
    bool skipPastColon();

    // The next `n` characters (n <= kMaxTake), consumed. Characters past the end read as 0xFF.
    const unsigned char *take(std::size_t n);

    bool readFailed() const { return readError_ != 0; }
    int readError() const { return readError_; } // errno of the failed read, or 0

private:
    // Makes at least `n` characters available unless the input ends first.
    void fill(std::size_t n);

    std::FILE *file_ = nullptr;
    std::vector<unsigned char> chunk_;
    const unsigned char *cur_ = nullptr;
    const unsigned char *end_ = nullptr;
    std::array<unsigned char, kMaxTake> padded_{};
    int readError_ = 0;
};

} // namespace flashimg
