#pragma once
// The entries of the "Send Bytes" line kept for the drop-down, newest first.

#include <QStringList>

namespace sessionlog {

constexpr qsizetype kSendHistoryLength = 20;

// `history` with `entry` first, an earlier copy of it dropped, the oldest beyond the length too.
QStringList withEntry(QStringList history, const QString &entry);

} // namespace sessionlog
