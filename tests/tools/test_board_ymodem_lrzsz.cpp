// The virtual board's "loady" against lrzsz's YMODEM sender `sb` behind socat: one file and
// batches of three, with 128-byte blocks and with 1K blocks (`sb -k`), files of 0, 1, 128,
// 1025 bytes and 1 MiB, a name with blanks; and YMODEM-G ("loady -g"), which sb streams. The names, sizes and CRC-32s the board reports
// are checked against the files, the CRC-32 worked out by Python's zlib.

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "crc32_oracle.h"
#include "device_line.h"
#include "test_files.h"
#include "virtual_board.h"

using testsupport::VirtualBoard;

namespace {
struct SentFile {
    QByteArray name;
    int size;
};
using SentFiles = QList<SentFile>;


QByteArray randomData(int size, quint32 seed) {
    QByteArray data(size, '\0');
    QRandomGenerator random{seed};
    for (char &byte : data)
        byte = char(random.bounded(256));
    return data;
}
} // namespace

Q_DECLARE_METATYPE(SentFiles)

class TestBoardYmodemLrzsz : public QObject {
    Q_OBJECT
private slots:
    void batchFromSb_data();
    void batchFromSb();
};

void TestBoardYmodemLrzsz::batchFromSb_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<SentFiles>("files");
    const QByteArray loady = "loady", streaming = "loady -g";
    QTest::newRow("one file of 1025 bytes") << loady << QStringList{} << SentFiles{{"one.bin", 1025}};
    QTest::newRow("one file of 1 MiB, 1K blocks") << loady << QStringList{"-k"} << SentFiles{{"big.bin", 1 << 20}};
    QTest::newRow("three small files")
        << loady << QStringList{} << SentFiles{{"empty", 0}, {"single byte", 1}, {"block.txt", 128}};
    QTest::newRow("three files, 1K blocks")
        << loady << QStringList{"-k"} << SentFiles{{"a name with blanks.bin", 1025}, {"empty", 0}, {"big.bin", 1 << 20}};
    // sb sends 1K blocks whenever the receiver asks with "G".
    QTest::newRow("YMODEM-G, three files")
        << streaming << QStringList{"-k"} << SentFiles{{"block.txt", 128}, {"a name with blanks.bin", 1025}, {"big.bin", 1 << 20}};
}

void TestBoardYmodemLrzsz::batchFromSb() {
    QFETCH(QByteArray, command);
    QFETCH(QStringList, options);
    QFETCH(SentFiles, files);
    QVERIFY2(!QStandardPaths::findExecutable("sb").isEmpty(), "lrzsz is not installed");
    QVERIFY2(!QStandardPaths::findExecutable("socat").isEmpty(), "socat is not installed");

    QTemporaryDir folder;
    QByteArray names, expected;
    qint64 total = 0;
    for (const SentFile &file : files) {
        const QByteArray data = randomData(file.size, quint32(file.size + names.size()));
        QVERIFY(testsupport::writeFile(folder.filePath(QString::fromUtf8(file.name)), data));
        names += " '" + file.name + "'";
        const QByteArray crc = crc32oracle::hex(data);
        QVERIFY(!crc.isEmpty());
        expected += "loady: received \"" + file.name + "\" " + QByteArray::number(file.size) + " bytes crc32 0x" + crc + "\n";
        total += file.size;
    }
    expected += "loady: batch received: " + QByteArray::number(files.size()) + (files.size() == 1 ? " file, " : " files, ") +
                QByteArray::number(total) + " bytes\n";
    // A script, so that the names keep their blanks past socat's own splitting of the command.
    QVERIFY(testsupport::writeFile(folder.filePath("send.sh"),
                                   "exec sb --ymodem " + options.join(' ').toUtf8() + names + " 2>sb-messages.txt\n"));

    VirtualBoard board({"--prompt", "62", "--requests", "40", "--request-interval", "250"});
    DeviceLine terminal(board.devicePath());
    QVERIFY(terminal.write(command + "\r"));
    const QByteArray announced = command + "\r\r\nreceiving " + (command.endsWith("-g") ? "streaming " : "") +
                                 "YMODEM batch (" + command + ")\r\n";
    QCOMPARE(terminal.read(int(announced.size())), announced);
    terminal.close(); // sb takes the line from here, its start requests too

    QProcess socat;
    socat.setWorkingDirectory(folder.path());
    socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    socat.start("socat", {"-t", "0", "OPEN:" + board.devicePath() + ",rawer", "EXEC:sh send.sh"});
    QVERIFY(socat.waitForStarted());
    QVERIFY2(socat.waitForFinished(120000), "sb did not end");
    const QByteArray messages = testsupport::readFile(folder.filePath("sb-messages.txt"));
    QVERIFY2(board.waitForLog("loady: batch "), messages.constData());
    const QByteArray log = board.log();
    QVERIFY2(log.contains("\n" + expected), (log.right(2000) + messages.right(2000)).constData());
    const bool anyLarge = std::any_of(files.begin(), files.end(), [](const SentFile &f) { return f.size > 1024; });
    QCOMPARE(log.contains(" (1024 bytes)\n"), anyLarge && options.contains("-k"));
}

QTEST_GUILESS_MAIN(TestBoardYmodemLrzsz)
#include "test_board_ymodem_lrzsz.moc"
