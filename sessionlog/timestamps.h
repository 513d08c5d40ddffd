#pragma once
// The stamps put before lines: local time with milliseconds, in one of the log's styles.

#include <QByteArray>
#include <QDateTime>

namespace sessionlog {

enum class TimestampStyle {
    None,        // no stamp
    TimeOfDay,   // "[14:03:07.123] "
    DateAndTime, // "[2026-12-21 14:03:07.123] "
    SinceStart,  // "[12.345] ": seconds since the log started
};

// `at` and `start` are local times; `start` is read for SinceStart only.
QByteArray timestampText(TimestampStyle style, const QDateTime &at, const QDateTime &start);

} // namespace sessionlog
