#include "port_holder.h"

#include <QFile>
#include <QRegularExpression>

#include "test_files.h"

namespace testsupport {

namespace {
// Generous bounds that only catch a holder that never starts.
constexpr int kStartMs = 30000;
} // namespace

PortHolder::PortHolder(const QString &devicePath) : devicePath_(devicePath) {
    process_.start(binPath(QStringLiteral("xmodem-cli")),
                   {QStringLiteral("receive"), QStringLiteral("--port"), devicePath, QStringLiteral("--timeout"),
                    QStringLiteral("600000"), folder_.filePath(QStringLiteral("never.bin"))});
    // It says so once the port is open and the transfer waits for a sender.
    QByteArray said;
    while (!said.contains("Transfer started.") && process_.waitForReadyRead(kStartMs))
        said += process_.readAllStandardOutput();
    holding_ = said.contains("Transfer started.");
}

PortHolder::~PortHolder() {
    const qint64 holder = process_.processId();
    process_.kill();
    process_.waitForFinished();
    // Where QSerialPort keeps it on this system: /var/lock/LCK.. and the path below /dev.
    QString name = devicePath_;
    name.remove(QRegularExpression(QStringLiteral("^/dev/"))).replace(QLatin1Char('/'), QLatin1Char('_'));
    QFile lock(QStringLiteral("/var/lock/LCK..") + name);
    if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == holder)
        lock.remove();
}

} // namespace testsupport
