// Fuzz target: arbitrary bytes as the data of YMODEM's block 0, read by the virtual board.
// Checks that a header read from them names exactly the bytes before the first NUL and has
// fields only after a name.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ymodem_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto header = parseYmodemHeader(bytes);
    const auto nul = bytes.find('\0');
    if (header && nul == std::string_view::npos)
        std::abort(); // a header without the NUL after its name
    if (header) {
        if (header->name != bytes.substr(0, nul))
            std::abort();
        if (header->endsBatch() && (header->size || header->modification || header->mode))
            std::abort();
        if (!header->size && (header->modification || header->mode))
            std::abort();
    }
    return 0;
}
