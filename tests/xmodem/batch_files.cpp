/*
 * Makes batches of files with known content, writes them to a folder and compares a folder with
 * them after a transfer. The same list serves as the source for writing and as the expectation for
 * checking. Times are kept in whole seconds on both sides, so fractions can't cause a difference.
 */
#include "batch_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_files.h"
#include "xmodem_frames.h"

namespace xmtest {

namespace {
// 2021-03-04, well before any test runs; each file a day and a few seconds later.
constexpr qint64 kFirstTime = 1614816000;
} // namespace

QList<BatchFile> makeBatch(const QString &stem, const QList<int> &sizes, int seed) {
    QList<BatchFile> files;
    // Index 0 gives "stem 1.bin" with the seed itself and kFirstTime + 86407.
    for (qsizetype i = 0; i < sizes.size(); ++i)
        files.append({QStringLiteral("%1 %2.bin").arg(stem).arg(i + 1), pattern(sizes[i], seed + int(i)),
                      kFirstTime + (i + 1) * 86407});
    return files;
}

QStringList writeBatch(const QString &folder, const QList<BatchFile> &files) {
    QStringList paths;
    for (const BatchFile &file : files) {
        const QString path = QDir(folder).filePath(file.name);
        QFile out(path);
        // The time is set last, since writing would change it. setFileTime needs an open file, and
        // ReadWrite opens it without emptying it.
        if (!testsupport::writeFile(path, file.data) || !out.open(QIODevice::ReadWrite) ||
            !out.setFileTime(QDateTime::fromSecsSinceEpoch(file.modified), QFileDevice::FileModificationTime))
            return {};
        paths.append(path);
    }
    return paths;
}

QString batchDifference(const QString &folder, const QList<BatchFile> &files) {
    for (const BatchFile &file : files) {
        const QString path = QDir(folder).filePath(file.name);
        bool ok = false;
        // `ok` tells a file that can't be read from an empty one.
        const QByteArray got = testsupport::readFile(path, &ok);
        if (!ok)
            return QStringLiteral("%1 is missing").arg(path);
        if (got != file.data)
            return QStringLiteral("%1 has %2 bytes, other than the %3 sent").arg(path).arg(got.size()).arg(file.data.size());
        const qint64 modified = QFileInfo(path).lastModified().toSecsSinceEpoch();
        if (modified != file.modified)
            return QStringLiteral("%1 has the time %2, not %3").arg(path).arg(modified).arg(file.modified);
    }
    return {};
}

} // namespace xmtest
