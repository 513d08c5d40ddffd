#include "serial_lock_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <signal.h>

namespace comm {

namespace {
// The folders QSerialPort looks in, in its order; it takes the first that can be read and
// holds the file or can be written.
QStringList lockFolders() {
    return {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

QString lockName(const QString &devicePath) {
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    return QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

bool processRuns(qint64 process) { return ::kill(pid_t(process), 0) == 0 || errno == EPERM; }

QString programOf(qint64 process) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(process));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}
} // namespace

std::optional<SerialLock> serialLockOf(const QString &devicePath) {
    const QString name = lockName(devicePath);
    for (const QString &folder : lockFolders()) {
        const QFileInfo info(folder);
        const QString path = QDir(folder).filePath(name);
        if (!info.isReadable() || (!QFile::exists(path) && !info.isWritable()))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The number in text (QSerialPort, the uucp form padded with blanks) on the first line.
        bool ok = false;
        const qint64 process = file.readLine(64).trimmed().toLongLong(&ok);
        if (!ok || process <= 0)
            return std::nullopt;
        const bool alive = processRuns(process);
        return SerialLock{path, process, alive, alive ? programOf(process) : QString()};
    }
    return std::nullopt;
}

} // namespace comm
