#pragma once
// A program (lrzsz's rx or sx) on the far side of socat: socat makes a pseudo-terminal and
// runs the program with its standard input and output on socat's side, not on a terminal,
// so lrzsz's terminal flushes do nothing and drop no data.

#include <QProcess>
#include <QString>

namespace xmtest {

class SocatPeer {
public:
    // Runs `command` (a shell command line) in `workDir` behind the pseudo-terminal `link`,
    // after `delayMs` (so that a receiver's start request comes once our side is listening).
    SocatPeer(const QString &workDir, const QString &link, const QString &command, int delayMs = 0);
    ~SocatPeer();

    // True once the pseudo-terminal exists.
    bool waitForDevice(int timeoutMs = 10000);
    // True when the program ended with exit code 0 in time.
    bool waitForSuccess(int timeoutMs = 60000);
    QByteArray messages() { return process_.readAllStandardError(); }

private:
    QString link_;
    QProcess process_;
};

// Opens the far end of a socat link (`device`) in raw mode, for a relay; -1 when it cannot.
int openRaw(const QString &device);

} // namespace xmtest
