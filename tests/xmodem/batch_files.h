#pragma once
// The files of a YMODEM batch for the tests: made with known bytes and modification times,
// and checked where they arrived.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace xmtest {

struct BatchFile {
    QString name;
    QByteArray data;
    qint64 modified = 0; // seconds since 1970
};

// `sizes.size()` files named after `stem` ("stem 1.bin", ...; with a space, as senders send),
// each of its size, with bytes and a time (whole seconds, in the past) of their own.
QList<BatchFile> makeBatch(const QString &stem, const QList<int> &sizes, int seed = 1);

// Writes them into `folder` with their times; their paths, or none when one could not be written.
QStringList writeBatch(const QString &folder, const QList<BatchFile> &files);

// Empty when `folder` holds each file with exactly its bytes and time; else what differs.
QString batchDifference(const QString &folder, const QList<BatchFile> &files);

} // namespace xmtest
