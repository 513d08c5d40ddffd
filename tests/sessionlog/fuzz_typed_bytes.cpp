// The "Send Bytes" line's readers on any entry: no crash, and an entry is either read whole
// or refused with a position inside it and no bytes.

#include <QString>
#include <cstdint>
#include <cstdlib>

#include "typed_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString entry = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto &typed : {sessionlog::readHexPairs(entry), sessionlog::readEscapedText(entry)}) {
        if (typed.ok())
            continue;
        if (!typed.bytes.isEmpty() || typed.faultPosition < 1 || typed.faultPosition > entry.size())
            std::abort();
    }
    return 0;
}
