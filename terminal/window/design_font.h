#pragma once
// The font the windows are designed in. Where the system lacks it, Qt falls back to the
// system's own face at the same size, which keeps the designed layouts readable.

#include <QFont>

inline QFont designFont() { return QFont(QStringLiteral("MS Sans Serif"), 8); }
