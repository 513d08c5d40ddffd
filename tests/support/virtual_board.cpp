/*
 * Starts the board with its output going to a file, then learns everything by rereading that file.
 * The constructor polls for the first line, which becomes the device path; the log methods work on
 * the text after it. If the board ends or the time runs out first, the path stays empty.
 */
#include "virtual_board.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <signal.h>

#include "test_files.h"

namespace testsupport {

namespace {
constexpr int kStartTimeoutMs = 10000;

// Processing events also lets QProcess notice that the board has ended, which the constructor's
// loop depends on.
void pause() {
    QCoreApplication::processEvents();
    QThread::msleep(5);
}
} // namespace

VirtualBoard::VirtualBoard(const QStringList &arguments) : outputPath_(folder_.filePath("board-output.txt")) {
    process_.setStandardOutputFile(outputPath_);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(binPath("virtual-board"), arguments);
    if (!process_.waitForStarted(kStartTimeoutMs))
        return;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        const QByteArray out = output();
        const qsizetype end = out.indexOf('\n');
        if (end > 0) {
            devicePath_ = QString::fromLocal8Bit(out.left(end));
            return;
        }
        pause();
    }
}

VirtualBoard::~VirtualBoard() {
    if (process_.state() != QProcess::NotRunning)
        stop();
}

QByteArray VirtualBoard::output() const { return readFile(outputPath_); }

QByteArray VirtualBoard::log() const {
    const QByteArray out = output();
    const qsizetype end = out.indexOf('\n');
    return end < 0 ? QByteArray() : out.mid(end + 1);
}

bool VirtualBoard::waitForLog(const QByteArray &text, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    // The log is checked before the deadline, so text already present succeeds even with a timeout
    // of 0.
    while (!log().contains(text)) {
        if (deadline.hasExpired())
            return false;
        pause();
    }
    return true;
}

int VirtualBoard::stop(int signal) {
    if (process_.state() == QProcess::NotRunning)
        return -1;
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(kStartTimeoutMs)) {
        process_.kill();
        process_.waitForFinished();
        return -1;
    }
    // A board killed by the signal itself counts as a crash and gives -1; an exit code needs the
    // board to handle the signal and exit.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QByteArrayList VirtualBoard::receivedLines() const {
    QByteArrayList lines;
    for (const QByteArray &entry : log().split('\n'))
        if (entry.startsWith("line \""))
            lines.append(entry.mid(6).chopped(1));
    return lines;
}

} // namespace testsupport
