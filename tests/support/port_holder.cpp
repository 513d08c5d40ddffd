#include "port_holder.h"

#include <QFile>

#include "serial_lock_file.h"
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
    process_.kill();
    process_.waitForFinished();
    const std::optional<comm::SerialLock> lock = comm::serialLockOf(devicePath_);
    if (lock && !lock->alive)
        QFile::remove(lock->file);
}

} // namespace testsupport
