// Fuzz target: arbitrary bytes as a HEX file, with the start address and window size taken
// from the first eight bytes. Checks that the written stretch never leaves the image nor runs
// past the top of the address space.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::uint32_t start = 0, window = 0;
    if (size >= 8) {
        std::memcpy(&start, data, 4);
        std::memcpy(&window, data + 4, 4);
        data += 8;
        size -= 8;
    }
    static auto image = std::make_unique<flashimg::Image>();
    image->fill(0xFF);
    flashimg::HexInput input(std::string_view(reinterpret_cast<const char *>(data), size));
    flashimg::RecordReader reader(input);
    const auto result = flashimg::buildImage(start, window, *image, reader, [](std::string_view) {});
    if (result.placedAny && (result.endAddress <= start || result.endAddress - start > flashimg::kImageSize ||
                             result.endAddress > std::uint64_t(1) << 32))
        std::abort();
    return 0;
}
