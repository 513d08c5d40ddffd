#pragma once
// The stamps put before lines: local time with milliseconds, in one of the log's styles.
// Times are milliseconds since the epoch, which the clock gives cheaply; the local date and
// time is worked out once a second only, since a flood stamps thousands of lines a second.

#include <QByteArray>
#include <limits>

namespace sessionlog {

enum class TimestampStyle {
    None,        // no stamp
    TimeOfDay,   // "[14:03:07.123] "
    DateAndTime, // "[2026-12-21 14:03:07.123] "
    SinceStart,  // "[12.345] ": seconds since the log started
};

class Timestamps {
public:
    // `startMs` is read for SinceStart only.
    explicit Timestamps(TimestampStyle style, qint64 startMs = 0) : style_(style), startMs_(startMs) {}

    TimestampStyle style() const { return style_; }
    QByteArray text(qint64 atMs);

private:
    TimestampStyle style_;
    qint64 startMs_;
    qint64 second_ = std::numeric_limits<qint64>::min(); // of the stamp before
    QByteArray secondText_;                               // its text up to the milliseconds
};

} // namespace sessionlog
