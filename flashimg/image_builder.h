#pragma once
// Places the data records of a HEX file into a flash image.
//
// The image covers the 512 KiB from the start address and starts out erased (0xFF). A data
// record is accepted when its first address lies in [start, start + window] (the upper end
// included, computed without wrapping, so a window may end at 4 GiB); an accepted record is
// placed whole, even past the window, except for bytes that would fall outside the image or
// past the top of the address space, which are dropped. A record that begins beyond the image
// is refused like one outside the window.
//
// The last address record read sets the base of the 16-bit addresses, as srec_cat takes it:
// an extended linear address (type 4) gives value << 16, an extended segment address (type 2)
// value * 16, and within a segment a record's offset wraps from 0xFFFF to 0 (the part after
// the wrap is tested against the window as a record of its own). Every other record type is
// read and ignored. Reading stops at a record with a count of 0, or at a faulty record (or
// the end of the input without a record of count 0), after reporting it; the result tells
// the two apart.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "hex_records.h"

namespace flashimg {

constexpr std::size_t kImageSize = 0x80000;
using Image = std::array<std::uint8_t, kImageSize>;

struct BuildResult {
    std::uint64_t endAddress = 0; // one past the highest address written: 2^32 at the very top
    bool placedAny = false;       // false: nothing at all was placed
    bool reachedEnd = false;      // a record with a count of 0 ended the reading, no fault
};

using MessageSink = std::function<void(std::string_view)>;

// `image` must already be erased; messages are handed to `report` in order.
BuildResult buildImage(std::uint32_t start, std::uint32_t windowSize, Image &image,
                       RecordReader &reader, const MessageSink &report);

} // namespace flashimg
