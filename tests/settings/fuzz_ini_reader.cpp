// Fuzz target: arbitrary bytes as a settings file, read and then written one key.
//
// Input: byte 0 picks the name to write, byte 1 the length of the value (in units of 16, so
// values past the read limit occur), then the value, then the file's text. Checks that a
// write sets exactly its key: read back it gives what was written, every other name reads as
// before, and writing the same value again changes nothing. Every value found also goes
// through the integer conversion, as the settings readers do.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "ini_document.h"
#include "integer_conversion.h"

namespace {

// Names that a settings file holds, in two spellings where case matters to the test.
constexpr const char *kSections[] = {"Comms", "COMMS", "Form", "Window", "a"};
constexpr const char *kKeys[] = {"Baud", "baud", "HeightTERM", "heightterm", "x"};
constexpr std::size_t kSectionCount = std::size(kSections);
constexpr std::size_t kKeyCount = std::size(kKeys);

bool sameIgnoringCase(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> readAndConvert(const settings::IniDocument &document, const char *section,
                                         const char *key) {
    std::optional<QByteArray> value = document.value(section, key);
    if (value)
        (void)settings::toIntegerOr(*value, 0);
    return value;
}

// A value that reads back as written: no line break, no blank at either end.
bool readsBackAsWritten(QByteArrayView value) {
    return !value.contains('\n') && !value.contains('\r') && !value.startsWith(' ') && !value.endsWith(' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t target = data[0] % (kSectionCount * kKeyCount);
    const char *section = kSections[target / kKeyCount];
    const char *key = kKeys[target % kKeyCount];
    const std::size_t valueLength = std::min<std::size_t>(std::size_t(data[1]) * 16, size - 2);
    const QByteArrayView value(reinterpret_cast<const char *>(data) + 2, qsizetype(valueLength));
    const QByteArray text(reinterpret_cast<const char *>(data) + 2 + valueLength, qsizetype(size - 2 - valueLength));

    settings::IniDocument document(text);
    std::optional<QByteArray> before[kSectionCount][kKeyCount];
    for (std::size_t s = 0; s < kSectionCount; ++s)
        for (std::size_t k = 0; k < kKeyCount; ++k)
            before[s][k] = readAndConvert(document, kSections[s], kKeys[k]);

    document.setValue(section, key, value);
    const QByteArrayView readable = value.first(std::min(value.size(), settings::IniDocument::kMaxValueLength));
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        for (std::size_t k = 0; k < kKeyCount; ++k) {
            const std::optional<QByteArray> after = readAndConvert(document, kSections[s], kKeys[k]);
            const bool written = sameIgnoringCase(kSections[s], section) && sameIgnoringCase(kKeys[k], key);
            if (!written && after != before[s][k])
                std::abort(); // a write changed another name
            if (written && !after)
                std::abort(); // the written key cannot be found
            if (written && readsBackAsWritten(value) && *after != readable)
                std::abort(); // the written key reads back otherwise
        }
    }

    const QByteArray once = document.text();
    document.setValue(section, key, value);
    if (document.text() != once)
        std::abort(); // writing the same value again is not a no-op
    return 0;
}
