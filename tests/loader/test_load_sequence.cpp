// The load sequence without a window: each way a load ends before the transfer, told once and
// with the engine left where it rests, a second load refused while one runs, and whole loads
// into the virtual board's boot loader (and a peer that cancels) on a port of the test's own.

#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <stdexcept>

#include "fake_loader_host.h"
#include "hex_file_writer.h"
#include "load_sequence.h"
#include "port_loader_host.h"
#include "pty_pair.h"
#include "test_files.h"
#include "va_comm.h"
#include "virtual_board.h"
#include "xmodem_component.h"

using namespace loader;
using testsupport::PtyPair;
using testsupport::VirtualBoard;

Q_DECLARE_METATYPE(loader::LoadEnd::Kind)
Q_DECLARE_METATYPE(loader::ConversionOutcome::Kind)

namespace {
// What a client of the sequence is told and asked.
struct Client {
    TVaComm *port = nullptr; // handed out when asked
    int portAsks = 0;
    QByteArray converterOutput;
    QList<LoadEnd> ends;

    LoadSequence::Client callbacks() {
        return {[this](const QByteArray &output) { converterOutput += output; },
                [this] {
                    ++portAsks;
                    return port;
                },
                [this](const LoadEnd &end) { ends.append(end); }};
    }
};

// An engine set up as the loader dialog's and board-load's are, resting on a port never opened.
struct Engine {
    TVaComm resting;
    TVaXModem xmodem;
    Engine() { xmodem.SetComm(&resting); }
};

constexpr int kTransferTimeoutMs = 60000; // only catches a hang
} // namespace

class TestLoadSequence : public QObject {
    Q_OBJECT
private slots:
    void init();
    void endsBeforeTheTransfer_data();
    void endsBeforeTheTransfer();
    void secondLoadDuringTheHandshake();
    void loadIntoTheBootLoader();
    void peerCancelsTheTransfer();
    void cancelDuringTheTransfer();

private:
    QString hexFile(int size, quint32 address = 0x1D008000);
    HexConversion conversion(const QString &hex, const QString &address = QStringLiteral("1d008000")) const;
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestLoadSequence::init() { dir_ = std::make_unique<QTemporaryDir>(); }

QString TestLoadSequence::hexFile(int size, quint32 address) {
    const QString path = dir_->filePath("prog.hex");
    return testsupport::writeFile(path, hexfixture::dataRecords(address, testsupport::patternData(size), 32) + hexfixture::endOfFile())
               ? path
               : QString();
}

HexConversion TestLoadSequence::conversion(const QString &hex, const QString &address) const {
    return {testsupport::binPath("flashimg"), hex, address, QStringLiteral("512")};
}

void TestLoadSequence::endsBeforeTheTransfer_data() {
    QTest::addColumn<QString>("hex");           // "HEX": a good HEX file
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("portGiven");
    QTest::addColumn<int>("unreachableAt");    // the wait at which the board vanishes; -1: never
    QTest::addColumn<LoadEnd::Kind>("kind");
    QTest::addColumn<ConversionOutcome::Kind>("imageKind");
    QTest::addColumn<QString>("imageText");   // a part of it
    QTest::addColumn<QByteArray>("printed");  // a part of the converter's output
    QTest::addColumn<int>("portAsks");
    QTest::addColumn<QList<QByteArray>>("steps");
    using Kind = LoadEnd::Kind;
    using Image = ConversionOutcome::Kind;
    const QList<QByteArray> none;
    const QList<QByteArray> request{"pulse 100", "write \\", "write a"};
    const QByteArray made("prog.bin created");
    QTest::newRow("no HEX file") << "nothing.hex" << "1d008000" << true << -1 << Kind::NoImage << Image::Refusal
                                 << "hex file does not exist" << QByteArray() << 0 << none;
    QTest::newRow("address the converter refuses")
        << "HEX" << "xyz" << true << -1 << Kind::NoImage << Image::ConverterFailed << "Problem with flash_start address"
        << QByteArray("Problem with flash_start address xyz") << 0 << none;
    QTest::newRow("nothing inside the flash window")
        << "HEX" << "1d100000" << true << -1 << Kind::NoImage << Image::Refusal << "No data inside the flash window"
        << QByteArray("Size 0 (0)") << 0 << none;
    QTest::newRow("no port") << "HEX" << "1d008000" << false << -1 << Kind::NoPort << Image::Image << QString() << made
                             << 1 << none;
    QTest::newRow("no answer") << "HEX" << "1d008000" << true << -1 << Kind::TimedOut << Image::Image << QString() << made
                               << 1 << request;
    QTest::newRow("board gone in the pause") << "HEX" << "1d008000" << true << 5 << Kind::Unreachable << Image::Image
                                             << QString() << made << 1 << request;
    QTest::newRow("board gone waiting for its C") << "HEX" << "1d008000" << true << kHandshakePauseTicks + 10
                                                  << Kind::Unreachable << Image::Image << QString() << made << 1 << request;
}

void TestLoadSequence::endsBeforeTheTransfer() {
    QFETCH(QString, hex);
    QFETCH(QString, address);
    QFETCH(bool, portGiven);
    QFETCH(int, unreachableAt);
    QFETCH(LoadEnd::Kind, kind);
    QFETCH(ConversionOutcome::Kind, imageKind);
    QFETCH(QString, imageText);
    QFETCH(QByteArray, printed);
    QFETCH(int, portAsks);
    QFETCH(QList<QByteArray>, steps);
    FakeLoaderHost host;
    host.unreachableAt = unreachableAt;
    host.answers[3] = "C"; // during the pause: does not count
    Engine engine;
    TVaComm port; // the fake host does the port's work; the engine would be attached to it
    Client client;
    client.port = portGiven ? &port : nullptr;
    LoadSequence load(host, engine.xmodem, &engine.resting, client.callbacks());
    load.start(conversion(hex == "HEX" ? hexFile(100) : dir_->filePath(hex), address));
    QCOMPARE(client.ends.size(), 1);
    QCOMPARE(client.ends[0].kind, kind);
    QCOMPARE(client.ends[0].image.kind, imageKind);
    QVERIFY2(client.ends[0].image.text.contains(imageText), qPrintable(client.ends[0].image.text));
    QCOMPARE(client.portAsks, portAsks);
    QCOMPARE(host.steps, steps);
    QVERIFY(!load.running());
    QCOMPARE(engine.xmodem.Comm(), &engine.resting);
    QVERIFY(!engine.xmodem.TransferRunning());
    QVERIFY2(client.converterOutput.contains(printed), client.converterOutput.constData());
    if (printed.isEmpty())
        QCOMPARE(client.converterOutput, QByteArray()); // the converter did not run
}

void TestLoadSequence::secondLoadDuringTheHandshake() {
    // A start from inside a wait (a second Send) is refused whole: one conversion, one
    // request, one end.
    FakeLoaderHost host;
    Engine engine;
    TVaComm port;
    Client client;
    client.port = &port;
    LoadSequence load(host, engine.xmodem, &engine.resting, client.callbacks());
    const HexConversion request = conversion(hexFile(100));
    QStringList refusals;
    host.onWait = [&] {
        if (host.waits % 100 != 1)
            return;
        QVERIFY(load.running());
        try {
            load.start(request);
        } catch (const std::runtime_error &e) {
            refusals.append(QString::fromLocal8Bit(e.what()));
        }
    };
    load.start(request);
    QCOMPARE(refusals, QStringList(4, "Transfer already in progress..."));
    QCOMPARE(client.converterOutput.count(" created"), 1);
    QCOMPARE(host.steps.size(), 3);
    QCOMPARE(client.ends.size(), 1);
    QCOMPARE(client.ends[0].kind, LoadEnd::Kind::TimedOut);
    QVERIFY(!load.running());
}

void TestLoadSequence::loadIntoTheBootLoader() {
    const QString boardImage = dir_->filePath("board-image.bin");
    VirtualBoard board({"--image", boardImage, "--request-interval", "400"});
    QVERIFY(board.isRunning());
    TVaComm port;
    port.SetPortName(board.devicePath());
    port.Open();
    PortLoaderHost host(port, false);
    Engine engine;
    Client client;
    client.port = &port;
    LoadSequence load(host, engine.xmodem, &engine.resting, client.callbacks());
    load.start(conversion(hexFile(40000)));
    QVERIFY(client.ends.isEmpty());
    QVERIFY(load.running());
    QCOMPARE(engine.xmodem.Comm(), &port);
    // A second load meanwhile is refused, and the transfer goes on undisturbed.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, load.start(conversion(hexFile(40000))));

    QTRY_VERIFY_WITH_TIMEOUT(!client.ends.isEmpty(), kTransferTimeoutMs);
    QCOMPARE(client.ends.size(), 1);
    QCOMPARE(client.ends[0].kind, LoadEnd::Kind::Transferred);
    QCOMPARE(client.ends[0].exitCode, int(xmodem::Success));
    QVERIFY(!load.running());
    QCOMPARE(engine.xmodem.Comm(), &engine.resting);
    QVERIFY(board.waitForLog("handshake 5c 62")); // "b" for 40001 bytes
    QVERIFY(board.waitForLog("fits size class b"));
    const QByteArray image = testsupport::readFile(dir_->filePath("prog.bin"));
    QCOMPARE(image, testsupport::patternData(40000) + '\xFF');
    const QByteArray received = testsupport::readFile(boardImage);
    QCOMPARE(received.first(image.size()), image);
    QCOMPARE(board.log().count("handshake"), 1);
}

void TestLoadSequence::peerCancelsTheTransfer() {
    // A boot loader that asks and then cancels: the transfer's exit code comes to the client.
    PtyPair line;
    TVaComm port;
    port.SetPortName(line.devicePath());
    port.Open();
    PortLoaderHost host(port, false);
    Engine engine;
    Client client;
    client.port = &port;
    LoadSequence load(host, engine.xmodem, &engine.resting, client.callbacks());
    // After the request, start requests until a block comes, then the cancel.
    QTimer peer;
    QByteArray heard;
    QObject::connect(&peer, &QTimer::timeout, [&] {
        heard += line.read(1100, 20);
        if (!heard.startsWith("\\a"))
            return;
        if (heard.size() < 5) {
            line.write("C");
            return;
        }
        line.write("\x18\x18");
        peer.stop();
    });
    peer.start(100);
    load.start(conversion(hexFile(100)));
    QTRY_VERIFY_WITH_TIMEOUT(!client.ends.isEmpty(), kTransferTimeoutMs);
    QCOMPARE(heard.mid(3, 2), QByteArray("\x01\xFE")); // the first block's number came
    QCOMPARE(client.ends[0].kind, LoadEnd::Kind::Transferred);
    QCOMPARE(client.ends[0].exitCode, int(xmodem::PeerCancelled));
    QCOMPARE(engine.xmodem.Comm(), &engine.resting);
}

void TestLoadSequence::cancelDuringTheTransfer() {
    VirtualBoard board({"--image", dir_->filePath("board-image.bin"), "--request-interval", "400"});
    TVaComm port;
    port.SetPortName(board.devicePath());
    port.Open();
    PortLoaderHost host(port, false);
    Engine engine;
    int packets = 0;
    QObject::connect(&engine.xmodem, &TVaXModem::OnPacketEvent, [&](QObject *, int packet, int) { packets = packet; });
    Client client;
    client.port = &port;
    LoadSequence load(host, engine.xmodem, &engine.resting, client.callbacks());
    load.start(conversion(hexFile(400000)));
    QTRY_VERIFY_WITH_TIMEOUT(packets > 1, kTransferTimeoutMs);
    load.cancel();
    QCOMPARE(engine.xmodem.Comm(), &engine.resting); // at once, before the worker has wound down
    QTRY_VERIFY_WITH_TIMEOUT(!client.ends.isEmpty(), kTransferTimeoutMs);
    QCOMPARE(client.ends.size(), 1);
    QCOMPARE(client.ends[0].kind, LoadEnd::Kind::Transferred);
    QCOMPARE(client.ends[0].exitCode, int(xmodem::Aborted));
    QVERIFY(!load.running());
    QCOMPARE(engine.xmodem.Comm(), &engine.resting);
}

QTEST_GUILESS_MAIN(TestLoadSequence)
#include "test_load_sequence.moc"
