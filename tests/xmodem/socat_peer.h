#pragma once
// A program (lrzsz's rx or sx) on the far side of socat: socat makes a pseudo-terminal and
// runs the program with its standard input and output on socat's side, not on a terminal,
// so lrzsz's terminal flushes do nothing and drop no data.

#include <QProcess>
#include <QString>

namespace xmtest {

class SocatPeer {
public:
    // AtOnce: the program starts with socat. OnRelease: it waits for `release()`, for a
    // receiver, which asks at once, so that our side listens (and has purged the port) first.
    enum class Start { AtOnce, OnRelease };

    // Runs `command` (a shell command line) in `workDir` behind the pseudo-terminal `link`.
    SocatPeer(const QString &workDir, const QString &link, const QString &command, Start start = Start::AtOnce);
    ~SocatPeer();

    // True once the pseudo-terminal exists.
    bool waitForDevice(int timeoutMs = 10000);
    // Lets a program made with Start::OnRelease start.
    void release();
    // True when the program ended with exit code 0 in time. Its own end is watched, not
    // socat's, which lingers after it.
    bool waitForSuccess(int timeoutMs = 60000);
    QByteArray messages() { return process_.readAllStandardError(); }

private:
    QString link_;
    QString gate_;   // the file whose making releases the program
    QString status_; // the program's exit code, written once it ended
    QProcess process_;
};

// Opens the far end of a socat link (`device`) in raw mode, for a relay; -1 when it cannot.
int openRaw(const QString &device);

} // namespace xmtest
