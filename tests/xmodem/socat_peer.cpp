#include "socat_peer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "test_files.h"

namespace xmtest {

SocatPeer::SocatPeer(const QString &workDir, const QString &link, const QString &command, Start start)
    : link_(link), gate_(link + QStringLiteral(".go")), status_(link + QStringLiteral(".status")) {
    process_.setWorkingDirectory(workDir);
    // The wait for the gate ends too when socat is gone, so a failed test leaves no loop behind.
    const QString gate = start == Start::OnRelease
                             ? QStringLiteral("while [ ! -e %1 ] && kill -0 $PPID; do sleep 0.01; done; ").arg(gate_)
                             : QString();
    // The code goes to a file of its own under its final name in one step.
    const QString script = QStringLiteral("%1%2; echo $? > %3.new; mv %3.new %3").arg(gate, command, status_);
    const QString exec = QStringLiteral("EXEC:\"sh -c '%1'\"").arg(script);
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

void SocatPeer::release() { testsupport::writeFile(gate_, QByteArray()); }

bool SocatPeer::waitForSuccess(int timeoutMs) {
    const bool ended = QTest::qWaitFor(
        [&] { return QFileInfo::exists(status_) || process_.state() == QProcess::NotRunning; }, timeoutMs);
    return ended && testsupport::readFile(status_).trimmed() == "0";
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
