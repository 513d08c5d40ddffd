#pragma once
// The loader's names and size classes.

#include <QString>

namespace loader {

// The image file for a HEX file: every ".hex" replaced by ".bin" (folders included, as the
// board's tools expect); a name without a lower-case ".hex" gets ".bin" added, so that the
// converter never writes over the HEX file itself.
QString imageFileNameFor(const QString &hexFile);

// The boot loader's size class letter for an image of `size` bytes: "a" up to 30000, "b" up to
// 90000, "c" up to 220000, "d" above.
char sizeClassLetter(qint64 size);

// The largest flash window in KiB: the converter's largest image, the top of class "d".
constexpr int kLargestFlashK = 512;

} // namespace loader
