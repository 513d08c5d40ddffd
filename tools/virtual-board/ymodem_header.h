#pragma once
// YMODEM's block 0, which comes before each file of a batch: the file's name, a NUL, then
// optionally its size in decimal and, each after a blank, its modification time and mode in
// octal (senders may add more fields after those; they are skipped). An empty name ends the
// batch. The name comes from outside: it is only ever shown, escaped, never used as a path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct YmodemHeader {
    std::string name; // empty: the batch ends
    std::optional<std::uint64_t> size;          // a size past 2^64 - 1 reads as 2^64 - 1
    std::optional<std::uint64_t> modification; // seconds since 1970
    std::optional<std::uint32_t> mode;

    bool endsBatch() const { return name.empty(); }
};

// The header in a block 0's data; nothing when it does not read as one (no NUL after the
// name, a size that is not decimal, a time or mode that is not octal).
std::optional<YmodemHeader> parseYmodemHeader(std::string_view data);
