#pragma once
// Another program holding a serial device the way this system's serial programs do: the real
// xmodem-cli waiting to receive on it, through QSerialPort with its lock file. It is killed at
// the end, and the lock file it leaves is removed, as the next QSerialPort run of root would.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class PortHolder {
public:
    explicit PortHolder(const QString &devicePath);
    ~PortHolder();
    PortHolder(const PortHolder &) = delete;
    PortHolder &operator=(const PortHolder &) = delete;

    // The holder has the device open.
    bool isHolding() const { return holding_; }
    qint64 processId() const { return process_.processId(); }

private:
    QString devicePath_;
    QTemporaryDir folder_;
    QProcess process_;
    bool holding_ = false;
};

} // namespace testsupport
