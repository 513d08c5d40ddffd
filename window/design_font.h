#pragma once
// The font the windows are designed in, under its stored name. Where the system lacks it, the
// windows take the condensed face of the desktop's own family at the same size: its line height
// is the design's and its widths fit the designed places, where the plain face runs over.

#include <QFont>

namespace window {

inline QFont designFont() {
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    return font;
}

} // namespace window
