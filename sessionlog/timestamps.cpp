/*
 * Builds the stamp for a time, reusing the formatted text of the last second while calls stay
 * within it and adding the milliseconds afresh.
 */
#include "timestamps.h"

#include <QDateTime>

namespace sessionlog {

namespace {
QByteArray threeDigits(qint64 ms) { return QByteArray::number(ms).rightJustified(3, '0'); }
} // namespace

QByteArray Timestamps::text(qint64 atMs) {
    switch (style_) {
    case TimestampStyle::None:
        return {};
    case TimestampStyle::SinceStart: {
        // A clock set back to before the start gives 0.000, not a negative time.
        const qint64 ms = qMax<qint64>(0, atMs - startMs_);
        return '[' + QByteArray::number(ms / 1000) + '.' + threeDigits(ms % 1000) + "] ";
    }
    case TimestampStyle::TimeOfDay:
    case TimestampStyle::DateAndTime:
        break;
    }
    // Rounds down before the epoch too: -1 gives second -1 and 999 ms, where plain division would
    // give second 0 and -1 ms.
    const qint64 second = atMs >= 0 ? atMs / 1000 : (atMs - 999) / 1000;
    if (second != second_) {
        const QString format = style_ == TimestampStyle::TimeOfDay ? QStringLiteral("HH:mm:ss.")
                                                                   : QStringLiteral("yyyy-MM-dd HH:mm:ss.");
        secondText_ = '[' + QDateTime::fromMSecsSinceEpoch(second * 1000).toString(format).toLatin1();
        second_ = second;
    }
    return secondText_ + threeDigits(atMs - second * 1000) + "] ";
}

} // namespace sessionlog
