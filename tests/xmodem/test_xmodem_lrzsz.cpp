// Transfers with lrzsz over a pseudo-terminal: our sender to rx (checksum mode, and rx -c,
// which asks with "C" and gets our 1K blocks), and our receiver from sx (asked with NAK it
// sends 128-byte blocks; asked with "C", sx -k sends 1K blocks while more than 896 bytes are
// left and 128-byte blocks after that). What arrives is the file followed by the padding.

#include <QTemporaryDir>
#include <QTest>

#include "engine_rig.h"
#include "socat_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
enum class Peer { Rx, RxCrc, Sx, Sx1K };

// What sx -k puts on the line: 1K blocks while more than 896 bytes are left, then 128-byte ones.
QByteArray asSentBySx1K(const QByteArray &data) {
    QByteArray out;
    for (qsizetype at = 0; at < data.size();) {
        const int size = data.size() - at > 896 ? 1024 : 128;
        out += padded(data.mid(at, size), size, '\x1a');
        at += size;
    }
    return out;
}

QByteArray expectedAtReceiver(Peer peer, const QByteArray &data) {
    switch (peer) {
    case Peer::Rx:
        return padded(data, 128);
    case Peer::RxCrc:
        return padded(data, 1024);
    case Peer::Sx:
        return data.isEmpty() ? data : padded(data, 128, '\x1a');
    case Peer::Sx1K:
        return asSentBySx1K(data);
    }
    return {};
}
} // namespace

class TestXModemLrzsz : public QObject {
    Q_OBJECT

private slots:
    // A function for each peer, so that they can run side by side.
    void toRx_data() { sizes(); }
    void toRx() { transfer(Peer::Rx); }
    void toRxCrc_data() { sizes(); }
    void toRxCrc() { transfer(Peer::RxCrc); }
    void fromSx_data() { sizes(); }
    void fromSx() { transfer(Peer::Sx); }
    void fromSx1K_data() { sizes(); }
    void fromSx1K() { transfer(Peer::Sx1K); }

private:
    void sizes();
    void transfer(Peer peer);
};

void TestXModemLrzsz::sizes() {
    QTest::addColumn<int>("size");
    for (int size : {0, 1, 127, 128, 129, 1000, 1024, 1025, 300 * 1024})
        QTest::addRow("%d bytes", size) << size;
}

void TestXModemLrzsz::transfer(Peer peer) {
    QFETCH(int, size);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray data = pattern(size, size);
    const bool weSend = peer == Peer::Rx || peer == Peer::RxCrc;
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("in.bin")), data));
    const QString command = peer == Peer::Rx      ? QStringLiteral("rx -b out.bin")
                            : peer == Peer::RxCrc ? QStringLiteral("rx -c -b out.bin")
                            : peer == Peer::Sx    ? QStringLiteral("sx in.bin")
                                                  : QStringLiteral("sx -k in.bin");
    // rx asks at once: it starts once our side listens (and has purged the port).
    SocatPeer lrzsz(work.path(), work.filePath(QStringLiteral("dev")), command,
                    weSend ? SocatPeer::Start::OnRelease : SocatPeer::Start::AtOnce);
    QVERIFY(lrzsz.waitForDevice());
    EngineRig rig(work.filePath(QStringLiteral("dev")));
    QVERIFY(rig.isReady());

    const QString ours = work.filePath(weSend ? QStringLiteral("in.bin") : QStringLiteral("got.bin"));
    rig.start(weSend ? TVaTransferMode::tmUpload : TVaTransferMode::tmDownload, ours,
              peer == Peer::Sx ? TVaXProtocol::XModem : TVaXProtocol::XModem1K);
    if (weSend)
        lrzsz.release();
    QCOMPARE(rig.waitForEnd(60000), 0);
    QVERIFY2(lrzsz.waitForSuccess(), lrzsz.messages().constData());
    QVERIFY(rig.log().errorCodes.isEmpty());

    const QByteArray received = testsupport::readFile(work.filePath(weSend ? QStringLiteral("out.bin") : QStringLiteral("got.bin")));
    QCOMPARE(received.size(), expectedAtReceiver(peer, data).size());
    QVERIFY(received == expectedAtReceiver(peer, data));
    if (!rig.log().packets.isEmpty())
        QCOMPARE(rig.log().packets.last().second, weSend ? size : int(received.size()));
}

QTEST_GUILESS_MAIN(TestXModemLrzsz)
#include "test_xmodem_lrzsz.moc"
