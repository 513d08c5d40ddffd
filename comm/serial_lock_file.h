#pragma once
// The lock file through which serial programs on this system (QSerialPort among them, as
// minicom and the uucp tools) tell each other that a device is in use: LCK..NAME in the
// first lock folder there is, NAME the device's path below /dev with "/" made "_", and the
// holder's process number on its first line. QSerialPort refuses a device whose lock another
// live process holds without any failing system call, so errno says nothing of it.

#include <QString>
#include <optional>

namespace comm {

struct SerialLock {
    QString file;     // the lock file's path
    qint64 process;   // the holder's process number
    bool alive;       // the process still runs (else the lock is left from one that ended)
    QString program;  // the running holder's name, "" when it is not known
};

// The lock on `devicePath`, none when no lock file names a process.
std::optional<SerialLock> serialLockOf(const QString &devicePath);

} // namespace comm
