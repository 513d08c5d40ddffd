#pragma once
// A pseudo-terminal pair for tests that need a real serial-like device.
//
// The test holds the master side and plays the peer (a board, another program); the code
// under test opens `devicePath()` like any serial port. The slave side is kept open by the
// pair as well, so the master sees no hang-up while the code under test reopens the device.
// Both sides are in raw mode: bytes pass unchanged in both directions.

#include <QByteArray>
#include <QString>

namespace testsupport {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return master_ >= 0; }
    QString devicePath() const { return path_; }
    int masterFd() const { return master_; }

    // Writes everything to the master side (the peer speaking).
    bool write(const QByteArray &data);

    // Reads from the master side until `count` bytes have come or `timeoutMs` has passed
    // without a byte arriving; returns what arrived.
    QByteArray read(int count, int timeoutMs = 2000);

    // Reads whatever arrives until `quietMs` pass without a byte.
    QByteArray readUntilQuiet(int quietMs = 200);

    // Closes the slave side this pair holds, so that the device vanishes once the code
    // under test lets go of it too; used to show a peer hanging up.
    void closeHeldSlave();
    // Closes the master side: the peer hangs up.
    void closeMaster();

private:
    int master_ = -1;
    int heldSlave_ = -1;
    QString path_;
};

} // namespace testsupport
