#include "image_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace flashimg {

namespace {
void reportIgnored(const MessageSink &report, std::uint32_t address) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "\n[flashimg] Ignoring address 0x%x", address);
    report(std::string_view(line, std::size_t(n)));
}
} // namespace

BuildResult buildImage(std::uint32_t start, std::uint32_t windowSize, Image &image,
                       RecordReader &reader, const MessageSink &report) {
    BuildResult result;
    std::uint32_t upper = 0;
    const std::uint32_t windowEnd = start + windowSize;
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
        if (kind == RecordExtendedLinear) {
            upper = std::uint32_t(record.address) << 16;
            continue;
        }
        if (kind != RecordData)
            continue;

        const std::uint32_t address = upper + record.address;
        const std::uint32_t offset = address - start;
        if (address < start || address > windowEnd || offset >= kImageSize) {
            reportIgnored(report, address);
            continue;
        }
        const auto placed = std::uint32_t(std::min<std::size_t>(record.count, kImageSize - offset));
        std::memcpy(image.data() + offset, record.data.data(), placed);
        result.placedAny = true;
        const std::uint32_t reached = address + placed;
        if (reached > result.endAddress)
            result.endAddress = reached;
    }
}

} // namespace flashimg
