/*
 * Builds the message for a device that could not be opened. The reason is worked out first, from
 * the lock file, then the error number, then the device's owner and mode, because finding a lock
 * also changes the error number that the message prints. Without a reason the plain system error
 * stands alone.
 */
#include "open_refusal.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "serial_lock_file.h"

namespace comm {

namespace {
QString heldBy(const SerialLock &lock) {
    if (!lock.alive)
        return QStringLiteral("its lock file %1 is left from a program that has ended (process %2): remove it")
            .arg(lock.file)
            .arg(lock.process);
    const QString program = lock.program.isEmpty() ? QString() : lock.program + QStringLiteral(", ");
    return QStringLiteral("in use by another program (%1process %2)").arg(program).arg(lock.process);
}

QString userName() {
    const passwd *user = ::getpwuid(::getuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::getuid());
}

// Who may open the device, from its owner, group and mode.
QString whoMayOpen(const QString &devicePath) {
    // stat follows links, so a stable name is judged by the device node behind it. When it fails,
    // no reason is given.
    struct stat device {};
    if (::stat(devicePath.toLocal8Bit().constData(), &device) != 0)
        return {};
    const mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    // Both bits are needed, as the port is read and written: mode 0640 lets the group only read,
    // so the owner is named, while 0660 leads on to the group.
    if ((device.st_mode & groupReadWrite) != groupReadWrite) {
        const passwd *owner = ::getpwuid(device.st_uid);
        return QStringLiteral("only its owner %1 may open it")
            .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(device.st_uid));
    }
    const group *members = ::getgrgid(device.st_gid);
    const QString name = members ? QString::fromLocal8Bit(members->gr_name) : QString::number(device.st_gid);
    // Both texts go into one arg call, which fills the places in a single pass, so a percent sign
    // inside a name is not taken for a place.
    return QStringLiteral("only members of the group %1 may open it: add the user to it "
                          "(sudo adduser %2 %1) and log in again")
        .arg(name, userName());
}

QString reasonFor(const QString &devicePath, int &error) {
    // `error` is the caller's own variable: a lock found after, say, EACCES turns it into EBUSY,
    // and the message then shows that number and its text.
    if (const std::optional<SerialLock> lock = serialLockOf(devicePath)) {
        error = EBUSY;
        return heldBy(*lock);
    }
    if (error == EBUSY)
        return QStringLiteral("in use by another program");
    if (error == EACCES || error == EPERM)
        return whoMayOpen(devicePath);
    return {};
}
} // namespace

QString openRefusalText(const QString &devicePath, int error) {
    const QString reason = reasonFor(devicePath, error);
    const QString text = QString::asprintf("Can't open specified device %s (Error %d, %s)",
                                           devicePath.toLocal8Bit().constData(), error,
                                           qPrintable(qt_error_string(error)));
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

} // namespace comm
