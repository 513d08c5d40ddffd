#pragma once
// The virtual board (tools/virtual-board) started for a test, with its device path and log.
//
// The board runs as a child process. Its standard output goes to a file, so that a test that
// does not read the log for a while never stalls the board on a full pipe: the first line is
// the device path, every further line one event of the board's log. A test opens the device
// itself or hands it to the code under test, and follows the log to see what the board got.
// The waits process pending events, so code under test that runs on the event loop goes on.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>

namespace testsupport {

class VirtualBoard {
public:
    explicit VirtualBoard(const QStringList &arguments = {});
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard &) = delete;
    VirtualBoard &operator=(const VirtualBoard &) = delete;

    // Started, and its device path printed.
    bool isRunning() const { return !devicePath_.isEmpty(); }
    QString devicePath() const { return devicePath_; }

    // The log so far: every line after the device path, each ended by LF.
    QByteArray log() const;
    // Waits until the log holds `text`, at most `timeoutMs`; true when it does.
    bool waitForLog(const QByteArray &text, int timeoutMs = 10000) const;

    // Ends the board with `signal` and waits for it; yields its exit code, or -1 when it did
    // not end by itself within the time.
    int stop(int signal = SIGTERM);

    // The lines the board's interpreter received, in order, from its log.
    QByteArrayList receivedLines() const;

private:
    QByteArray output() const;

    QTemporaryDir folder_;
    QString outputPath_;
    QProcess process_;
    QString devicePath_;
};

} // namespace testsupport
