// YMODEM batches with lrzsz over a pseudo-terminal: our sender to rb, and our receiver from sb
// (128-byte blocks, and 1K blocks with -k, asked with "C"; asked with "G", sb streams). One
// file of each size around the block sizes, and a batch of three; every name has a space.
// Each file arrives with exactly its bytes and its modification time.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "batch_files.h"
#include "engine_rig.h"
#include "socat_peer.h"
#include "test_files.h"

using namespace xmtest;

namespace {
enum class Peer { Rb, Sb, Sb1K, SbStreamed, Sb1KStreamed };

// A shell command line's quoting of a file name.
QString quoted(const QString &name) { return QLatin1Char('\'') + name + QLatin1Char('\''); }
} // namespace

class TestYModemLrzsz : public QObject {
    Q_OBJECT

private slots:
    // rb waits a second of silence before each request and after each end: apart, so that
    // the two run side by side.
    void toRb_data() { rows({{"to rb", Peer::Rb}}); }
    void toRb() { batch(); }
    void fromSb_data() {
        rows({{"from sb", Peer::Sb},
              {"from sb -k", Peer::Sb1K},
              {"from sb, streamed", Peer::SbStreamed},
              {"from sb -k, streamed", Peer::Sb1KStreamed}});
    }
    void fromSb() { batch(); }

private:
    void rows(const QList<QPair<const char *, Peer>> &peers);
    void batch();
};

void TestYModemLrzsz::rows(const QList<QPair<const char *, Peer>> &peers) {
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QList<int>>("sizes");
    for (const auto &[name, peer] : peers) {
        for (int size : {0, 1, 127, 128, 129, 1023, 1024, 1025, 1024 * 1024})
            QTest::addRow("%s, %d bytes", name, size) << peer << QList<int>{size};
        QTest::addRow("%s, a batch of three", name) << peer << QList<int>{1025, 0, 70000};
    }
}

void TestYModemLrzsz::batch() {
    QFETCH(Peer, peer);
    QFETCH(QList<int>, sizes);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString from = work.filePath(QStringLiteral("from")), to = work.filePath(QStringLiteral("to"));
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
    const QList<BatchFile> files = makeBatch(QStringLiteral("file"), sizes, int(peer) * 16 + int(sizes.size()));
    const QStringList paths = writeBatch(from, files);
    QVERIFY(!paths.isEmpty());

    const bool weSend = peer == Peer::Rb;
    QString command;
    if (weSend) {
        command = QStringLiteral("rb --ymodem -q");
    } else {
        command = peer == Peer::Sb || peer == Peer::SbStreamed ? QStringLiteral("sb --ymodem -q") : QStringLiteral("sb --ymodem -q -k");
        for (const BatchFile &file : files)
            command += QLatin1Char(' ') + quoted(file.name);
    }
    // The names' quotes would not pass socat's own: the command goes in a script.
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("peer.sh")), command.toUtf8()));
    // rb asks at once: it starts once our side listens (and has purged the port).
    SocatPeer lrzsz(weSend ? to : from, work.filePath(QStringLiteral("dev")), QStringLiteral("sh ../peer.sh"),
                    weSend ? SocatPeer::Start::OnRelease : SocatPeer::Start::AtOnce);
    QVERIFY(lrzsz.waitForDevice());
    EngineRig rig(work.filePath(QStringLiteral("dev")), Engine::YModem);
    QVERIFY(rig.isReady());
    const bool streamed = peer == Peer::SbStreamed || peer == Peer::Sb1KStreamed;
    if (weSend) {
        rig.sendBatch(paths);
        lrzsz.release();
    } else
        rig.receiveBatch(to, streamed ? TVaYProtocol::YModemG : TVaYProtocol::YModem);
    QCOMPARE(rig.waitForEnd(120000), 0);
    QVERIFY2(lrzsz.waitForSuccess(), lrzsz.messages().constData());
    QVERIFY(rig.log().errorCodes.isEmpty());

    const QString difference = batchDifference(to, files);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(rig.log().filesDone.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        QCOMPARE(rig.log().filesDone[i].first, weSend ? paths[i] : QDir(to).filePath(files[i].name));
        QCOMPARE(rig.log().filesDone[i].second, files[i].data.size());
    }
}

QTEST_GUILESS_MAIN(TestYModemLrzsz)
#include "test_ymodem_lrzsz.moc"
