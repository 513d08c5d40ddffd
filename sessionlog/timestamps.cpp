#include "timestamps.h"

namespace sessionlog {

QByteArray timestampText(TimestampStyle style, const QDateTime &at, const QDateTime &start) {
    switch (style) {
    case TimestampStyle::None:
        return {};
    case TimestampStyle::TimeOfDay:
        return '[' + at.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + "] ";
    case TimestampStyle::DateAndTime:
        return '[' + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1() + "] ";
    case TimestampStyle::SinceStart: {
        const qint64 ms = qMax<qint64>(0, start.msecsTo(at));
        return '[' + QByteArray::number(ms / 1000) + '.' + QByteArray::number(ms % 1000).rightJustified(3, '0') +
               "] ";
    }
    }
    return {};
}

} // namespace sessionlog
