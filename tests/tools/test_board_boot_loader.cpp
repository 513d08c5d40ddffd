// The virtual board's boot loader over its device: the request (a backslash and a size class
// letter), the start requests and giving up without a sender, and images sent by lrzsz
// `sx -k` (XModem, 1K blocks, CRC) stored with their fill and reported on the line.

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "device_line.h"
#include "test_files.h"
#include "virtual_board.h"

using testsupport::VirtualBoard;

class TestBoardBootLoader : public QObject {
    Q_OBJECT
private slots:
    void giveUpWithoutSender_data();
    void giveUpWithoutSender();
    void imageFromSx_data();
    void imageFromSx();
};

void TestBoardBootLoader::giveUpWithoutSender_data() {
    QTest::addColumn<char>("letter");
    QTest::addColumn<QByteArray>("typedBefore");
    QTest::addColumn<QByteArray>("sizeClass");
    QTest::newRow("a") << 'a' << QByteArray() << QByteArray("size class a (up to 30000 bytes)");
    QTest::newRow("b") << 'b' << QByteArray() << QByteArray("size class b (up to 90000 bytes)");
    QTest::newRow("c") << 'c' << QByteArray() << QByteArray("size class c (up to 220000 bytes)");
    QTest::newRow("d") << 'd' << QByteArray() << QByteArray("size class d (no upper limit)");
    QTest::newRow("in the middle of a line") << 'b' << QByteArray("run") << QByteArray("size class b");
    QTest::newRow("after a backslash") << 'c' << QByteArray("\\") << QByteArray("size class c");
}

void TestBoardBootLoader::giveUpWithoutSender() {
    QFETCH(char, letter);
    QFETCH(QByteArray, typedBefore);
    QFETCH(QByteArray, sizeClass);
    VirtualBoard board({"--prompt", "62", "--requests", "3", "--request-interval", "50"});
    DeviceLine line(board.devicePath());
    QVERIFY(line.write(typedBefore + "\\" + letter));
    // The typed text is echoed, then exactly three start requests come and the report.
    QCOMPARE(line.readThrough('>'), typedBefore + "CCC\r\nno image received: no answer to 3 start requests\r\n>");
    const QByteArray handshake = "handshake 5c " + QByteArray::number(int(letter), 16) + ": boot request for ";
    QVERIFY(board.waitForLog("boot: no image received"));
    QVERIFY2(board.log().contains(handshake + sizeClass), board.log().constData());
    QVERIFY(board.log().contains("boot: start request 3 of 3\n"));

    QVERIFY(line.write("list\r")); // back at the interpreter; what was typed before is gone
    QCOMPARE(line.readThrough('>'), QByteArray("list\r>"));
    QVERIFY(board.waitForLog("\nline \"list\"\n")); // the line holds nothing typed before the request
}

void TestBoardBootLoader::imageFromSx_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<char>("letter");
    QTest::addColumn<int>("blocks1K");
    QTest::addColumn<int>("blocks128");
    QTest::addColumn<QByteArray>("verdict");
    // sx -k sends 1K blocks while more than 896 bytes are left, then 128-byte blocks.
    QTest::newRow("1K blocks, then 128") << 2900 << 'a' << 2 << 7 << QByteArray("fits size class a");
    QTest::newRow("1K blocks only") << 3072 << 'a' << 3 << 0 << QByteArray("fits size class a");
    QTest::newRow("one 128-byte block") << 100 << 'a' << 0 << 1 << QByteArray("fits size class a");
    QTest::newRow("too big for its class") << 40000 << 'a' << 39 << 1 << QByteArray("too big for size class a");
    QTest::newRow("same image, larger class") << 40000 << 'b' << 39 << 1 << QByteArray("fits size class b");
}

void TestBoardBootLoader::imageFromSx() {
    QFETCH(int, size);
    QFETCH(char, letter);
    QFETCH(int, blocks1K);
    QFETCH(int, blocks128);
    QFETCH(QByteArray, verdict);
    const QString sx = QStandardPaths::findExecutable("sx");
    QVERIFY2(!sx.isEmpty(), "lrzsz is not installed");

    QTemporaryDir folder;
    const QString sent = folder.filePath("sent.bin");
    const QString received = folder.filePath("received.bin");
    QByteArray data(size, '\0');
    QRandomGenerator random{quint32(size)};
    for (char &byte : data)
        byte = char(random.bounded(256));
    data.back() = char(0xFF); // an image ends in erased flash, never in fill
    QVERIFY(testsupport::writeFile(sent, data));

    VirtualBoard board({"--prompt", "62", "--requests", "40", "--request-interval", "250", "--image", received});
    DeviceLine terminal(board.devicePath());
    QVERIFY(terminal.isOpen());
    QProcess sender;
    sender.setStandardInputFile(board.devicePath());
    sender.setStandardOutputFile(board.devicePath());
    sender.start(sx, {"-k", sent});
    QVERIFY(sender.waitForStarted());
    QVERIFY(terminal.write(QByteArray("\\") + letter)); // the request; sx answers the "C"
    QVERIFY(sender.waitForFinished(120000));
    QVERIFY2(sender.exitCode() == 0, sender.readAllStandardError().constData());

    const int total = blocks1K * 1024 + blocks128 * 128;
    QByteArray expected = data + QByteArray(total - size, '\x1a'); // sx fills with the CP/M end mark
    bool ok = false;
    QCOMPARE(testsupport::readFile(received, &ok), expected);
    QVERIFY(ok);
    QCOMPARE(terminal.readThrough('>'), "\r\nreceived " + QByteArray::number(total) + " bytes, " +
                                            QByteArray::number(size) + " of them data: " + verdict + " (up to " +
                                            (letter == 'a' ? "30000" : "90000") + " bytes)\r\n>");
    const QByteArray log = board.log();
    QVERIFY(log.contains("boot: block " + QByteArray::number(blocks1K + blocks128) + " ("));
    QCOMPARE(int(log.count(" (1024 bytes)\n")), blocks1K);
    QCOMPARE(int(log.count(" (128 bytes)\n")), blocks128);
    // Stored before EOT was acknowledged: the file was complete when sx ended.
    QVERIFY(log.contains("boot: image written to " + received.toLocal8Bit() + "\nboot: end of transmission, acknowledged"));

    QVERIFY(terminal.write("run\r")); // back at the interpreter
    QCOMPARE(terminal.readThrough('>'), QByteArray("run\r>"));
}

QTEST_GUILESS_MAIN(TestBoardBootLoader)
#include "test_board_boot_loader.moc"
