#pragma once
// Colours in the settings file keep their stored form: red + 256 * green + 65536 * blue.

#include <QColor>
#include <cstdint>

inline std::int32_t storedColour(const QColor &colour) {
    return std::int32_t(colour.red() | colour.green() << 8 | colour.blue() << 16);
}

inline QColor colourFromStored(std::int32_t stored) {
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}
