#include "image_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace flashimg {

namespace {
constexpr std::uint64_t kAddressSpaceEnd = std::uint64_t(1) << 32;
constexpr std::uint32_t kSegmentSize = 0x10000;

void reportIgnored(const MessageSink &report, std::uint32_t address) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "\n[flashimg] Ignoring address 0x%x", address);
    report(std::string_view(line, std::size_t(n)));
}

// Places `count` bytes from `address` on, when that first address lies in the window.
class Placer {
public:
    Placer(std::uint32_t start, std::uint32_t windowSize, Image &image, const MessageSink &report,
           BuildResult &result)
        : start_(start), windowEnd_(std::uint64_t(start) + windowSize), image_(image), report_(report),
          result_(result) {}

    void place(std::uint32_t address, const std::uint8_t *bytes, std::size_t count) {
        const std::uint32_t offset = address - start_;
        if (address < start_ || address > windowEnd_ || offset >= kImageSize) {
            reportIgnored(report_, address);
            return;
        }
        // Bytes past the image, or past the top of the address space, have nowhere to go.
        const auto placed = std::min<std::uint64_t>({count, kImageSize - offset, kAddressSpaceEnd - address});
        std::memcpy(image_.data() + offset, bytes, placed);
        result_.placedAny = true;
        result_.endAddress = std::max(result_.endAddress, address + placed);
    }

private:
    std::uint32_t start_;
    std::uint64_t windowEnd_; // not wrapped: a window may end at the top of the address space
    Image &image_;
    const MessageSink &report_;
    BuildResult &result_;
};
} // namespace

BuildResult buildImage(std::uint32_t start, std::uint32_t windowSize, Image &image,
                       RecordReader &reader, const MessageSink &report) {
    BuildResult result;
    Placer placer(start, windowSize, image, report, result);
    std::uint32_t base = 0;
    bool segmented = false; // the last address record was a segment: offsets wrap at 64 KiB
    Record record;
    for (;;) {
        const int kind = reader.readRecord(record);
        if (kind == RecordEnd) {
            result.reachedEnd = true;
            return result;
        }
        if (kind == RecordError) {
            report("\n[flashimg] Check sum or other error error\n");
            return result;
        }
        if (kind == RecordExtendedSegment || kind == RecordExtendedLinear) {
            segmented = kind == RecordExtendedSegment;
            base = std::uint32_t(record.address) << (segmented ? 4 : 16);
            continue;
        }
        if (kind != RecordData)
            continue;

        // Within a segment the offset wraps, as on the 8086: what runs past 0xFFFF continues
        // at the segment's own start.
        const std::size_t beforeWrap =
            segmented ? std::min<std::size_t>(record.count, kSegmentSize - record.address) : record.count;
        placer.place(base + record.address, record.data.data(), beforeWrap);
        if (beforeWrap < record.count)
            placer.place(base, record.data.data() + beforeWrap, record.count - beforeWrap);
    }
}

} // namespace flashimg
