#include "socat_peer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTest>

namespace xmtest {

SocatPeer::SocatPeer(const QString &workDir, const QString &link, const QString &command, int delayMs)
    : link_(link) {
    process_.setWorkingDirectory(workDir);
    const QString delayed = QStringLiteral("sleep %1; exec %2").arg(delayMs / 1000.0).arg(command);
    const QString exec = QStringLiteral("EXEC:\"sh -c '%1'\"").arg(delayed);
    process_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + link, exec});
}

SocatPeer::~SocatPeer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool SocatPeer::waitForDevice(int timeoutMs) {
    return process_.waitForStarted() && QTest::qWaitFor([&] { return QFileInfo::exists(link_); }, timeoutMs);
}

bool SocatPeer::waitForSuccess(int timeoutMs) {
    if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

int openRaw(const QString &device) {
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

} // namespace xmtest
