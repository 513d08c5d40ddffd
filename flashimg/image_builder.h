#pragma once
// Places the data records of a HEX file into a flash image.
//
// The image covers the 512 KiB from the start address and starts out erased (0xFF). A data
// record is accepted when its first address lies in [start, start + window] (the upper end
// included, modulo 2^32); an accepted record is placed whole, even past the window, except
// for bytes that would fall outside the image, which are dropped. A record that begins
// beyond the image is refused like one outside the window. Extended linear address records
// set the upper 16 address bits; every other record type is read and ignored. Reading stops
// at a record with a count of 0, or at a faulty record (or the end of the input without a
// record of count 0), after reporting it; the result tells the two apart.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "hex_records.h"

namespace flashimg {

constexpr std::size_t kImageSize = 0x80000;
using Image = std::array<std::uint8_t, kImageSize>;

struct BuildResult {
    std::uint32_t endAddress = 0; // one past the highest address written
    bool placedAny = false;       // false: nothing at all was placed
    bool reachedEnd = false;      // a record with a count of 0 ended the reading, no fault
};

using MessageSink = std::function<void(std::string_view)>;

// `image` must already be erased; messages are handed to `report` in order.
BuildResult buildImage(std::uint32_t start, std::uint32_t windowSize, Image &image,
                       RecordReader &reader, const MessageSink &report);

} // namespace flashimg
