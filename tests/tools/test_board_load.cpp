// board-load end to end: an image into the virtual board's boot loader that equals the
// converter's own output, and the exit status of each way a load fails, with its lines whole
// where standard output and error go to one place, and a port that cannot be opened told
// apart by what stands in the way.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "hex_file_writer.h"
#include "port_holder.h"
#include "pty_pair.h"
#include "test_files.h"
#include "virtual_board.h"

using testsupport::PtyPair;
using testsupport::VirtualBoard;

namespace {
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// The real program; as the user nobody, without the groups of root, when `asUser`.
Run boardLoad(const QStringList &arguments, bool asUser = false,
              QProcess::ProcessChannelMode channels = QProcess::SeparateChannels) {
    QProcess process;
    process.setProcessChannelMode(channels);
    const QString program = testsupport::binPath("board-load");
    if (asUser)
        process.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program} + arguments);
    else
        process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
} // namespace

class TestBoardLoad : public QObject {
    Q_OBJECT
private slots:
    void init();
    void imageIntoTheBootLoader();
    void failuresBeforeTheBoard_data();
    void failuresBeforeTheBoard();
    void eachLineOnItsOwn();
    void portRefusalsSayWhy_data();
    void portRefusalsSayWhy();
    void noAnswerFromTheBootLoader();
    void deviceGoneDuringTheTransfer();

private:
    QString hexFile(int size);
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestBoardLoad::init() { dir_ = std::make_unique<QTemporaryDir>(); }

QString TestBoardLoad::hexFile(int size) {
    const QString path = dir_->filePath("prog.hex");
    return testsupport::writeFile(path, hexfixture::dataRecords(0x1D008000, testsupport::patternData(size), 32) + hexfixture::endOfFile())
               ? path
               : QString();
}

void TestBoardLoad::imageIntoTheBootLoader() {
    const QString boardImage = dir_->filePath("board-image.bin");
    VirtualBoard board({"--image", boardImage});
    const Run run = boardLoad({"--port", board.devicePath(), hexFile(40000)});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray image = testsupport::readFile(dir_->filePath("prog.bin"));
    QCOMPARE(image.size(), 40001); // the converter's image: the data and one erased byte
    QVERIFY(board.waitForLog("boot: image written"));
    // The board keeps the last block's fill too; what comes before it is the image, byte for byte.
    const QByteArray received = testsupport::readFile(boardImage);
    QCOMPARE(received.first(image.size()), image);
    QCOMPARE(received.size(), 40 * 1024);
    QVERIFY(board.log().contains("handshake 5c 62"));
    // The converter's report, the progress as plain lines, and the board's reply.
    QVERIFY2(run.out.contains("prog.bin created"), run.out.constData());
    QVERIFY(run.out.contains("sent 40001 of 40001 bytes (100%)\n"));
    // The reply as a line of its own, without the board's prompt character.
    QVERIFY2(run.out.endsWith("\nreceived 40960 bytes, 40001 of them data: fits size class b (up to 90000 bytes)\n"),
             run.out.right(200).constData());
}

void TestBoardLoad::failuresBeforeTheBoard_data() {
    QTest::addColumn<QStringList>("arguments"); // "HEX" stands for a good HEX file, "PORT" for a port
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray();
    QTest::newRow("no port") << QStringList{"HEX"} << 2 << QByteArray("--port is required");
    QTest::newRow("no file") << QStringList{"--port", "PORT"} << 2 << QByteArray("expected one FILE.hex");
    QTest::newRow("unknown option") << QStringList{"--speed", "9600", "--port", "PORT", "HEX"} << 2
                                    << QByteArray("Unknown option 'speed'");
    QTest::newRow("bad rate") << QStringList{"--baud", "fast", "--port", "PORT", "HEX"} << 2
                              << QByteArray("--baud needs a positive number");
    QTest::newRow("empty rate") << QStringList{"--baud=", "--port", "PORT", "HEX"} << 2
                                << QByteArray("--baud needs a positive number");
    QTest::newRow("rate 0") << QStringList{"--baud", "0", "--port", "PORT", "HEX"} << 2
                            << QByteArray("--baud needs a positive number");
    QTest::newRow("missing HEX file") << QStringList{"--port", "PORT", "nothing.hex"} << 3
                                      << QByteArray("hex file does not exist");
    QTest::newRow("address the converter refuses") << QStringList{"--address", "xyz", "--port", "PORT", "HEX"} << 3
                                                   << QByteArray("Problem with flash_start address");
    QTest::newRow("nothing inside the flash window") << QStringList{"--address", "1d100000", "--port", "PORT", "HEX"}
                                                     << 3 << QByteArray("No data inside the flash window");
    QTest::newRow("port that cannot be opened") << QStringList{"--port", "/dev/no-such-port", "HEX"} << 4 << QByteArray();
    // The converter would take any of them and place what lies at the start address.
    const QByteArray sizes("--size is the flash window in KiB, from 1 to 512");
    QTest::newRow("size 0") << QStringList{"--size", "0", "--port", "PORT", "HEX"} << 2 << sizes;
    QTest::newRow("size above the largest class") << QStringList{"--size", "513", "--port", "PORT", "HEX"} << 2 << sizes;
    QTest::newRow("negative size") << QStringList{"--size", "-4", "--port", "PORT", "HEX"} << 2 << sizes;
    QTest::newRow("size not a number") << QStringList{"--size", "big", "--port", "PORT", "HEX"} << 2 << sizes;
}

void TestBoardLoad::failuresBeforeTheBoard() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    PtyPair line;
    const QString hex = hexFile(100);
    for (QString &argument : arguments)
        argument = argument == "HEX" ? hex : argument == "PORT" ? line.devicePath() : argument;
    const Run run = boardLoad(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(said), run.err.constData());
    if (exitCode == 0)
        QVERIFY(run.out.startsWith("usage: board-load"));
    else
        QVERIFY(run.err.startsWith("board-load: "));
    QCOMPARE(line.readUntilQuiet(50), QByteArray()); // nothing reached the board
}

void TestBoardLoad::eachLineOnItsOwn() {
    // The converter's report ends without a line end; the complaint after it is a line of its own.
    const Run run = boardLoad({"--port", "/dev/no-such-port", hexFile(100)}, false, QProcess::MergedChannels);
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.out.contains("\nSize 64 (100)\nboard-load: Specified device not found (/dev/no-such-port).\n"),
             run.out.constData());
    QVERIFY2(run.out.endsWith(").\n"), run.out.constData()); // no line end left over for the end
}

void TestBoardLoad::portRefusalsSayWhy_data() {
    QTest::addColumn<QString>("holding"); // "lock": another QSerialPort program; "exclusive": TIOCEXCL; "": none
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QString>("mode");    // the device's mode and group, as chmod and chgrp take them
    QTest::addColumn<QString>("said");    // %1 for the device, %2 for the holder's process
    QTest::newRow("in use by another program")
        << "lock" << false << "620:tty"
        << "Can't open specified device %1 (Error 16, Device or resource busy): in use by another program "
           "(xmodem-cli, process %2)";
    QTest::newRow("in use by another program, for a user")
        << "lock" << true << "666:tty"
        << "Can't open specified device %1 (Error 16, Device or resource busy): in use by another program "
           "(xmodem-cli, process %2)";
    QTest::newRow("held exclusively, for a user")
        << "exclusive" << true << "666:tty"
        << "Can't open specified device %1 (Error 16, Device or resource busy): in use by another program";
    QTest::newRow("a user outside the device's group")
        << "" << true << "660:dialout"
        << "Can't open specified device %1 (Error 13, Permission denied): only members of the group dialout may "
           "open it: add the user to it (sudo adduser nobody dialout) and log in again";
    QTest::newRow("a device only its owner may open")
        << "" << true << "600:dialout"
        << "Can't open specified device %1 (Error 13, Permission denied): only its owner root may open it";
}

void TestBoardLoad::portRefusalsSayWhy() {
    QFETCH(QString, holding);
    QFETCH(bool, asUser);
    QFETCH(QString, mode);
    QFETCH(QString, said);
    PtyPair line;
    QVERIFY(line.isValid());
    const QByteArray device = QFile::encodeName(line.devicePath());
    const QStringList modeAndGroup = mode.split(':');
    QCOMPARE(QProcess::execute("chgrp", {modeAndGroup[1], line.devicePath()}), 0);
    QCOMPARE(QProcess::execute("chmod", {modeAndGroup[0], line.devicePath()}), 0);
    // The user makes the image beside the HEX file.
    QVERIFY(QFile::setPermissions(dir_->path(), QFileDevice::Permissions(0x7777)));
    const QString hex = hexFile(100);
    QVERIFY(QFile::setPermissions(hex, QFileDevice::Permissions(0x6666)));

    std::unique_ptr<testsupport::PortHolder> holder;
    int exclusive = -1;
    if (holding == "lock") {
        holder = std::make_unique<testsupport::PortHolder>(line.devicePath());
        QVERIFY(holder->isHolding());
    } else if (holding == "exclusive") {
        exclusive = ::open(device.constData(), O_RDWR | O_NOCTTY);
        QVERIFY(exclusive >= 0 && ::ioctl(exclusive, TIOCEXCL) == 0);
    }
    const Run run = boardLoad({"--port", line.devicePath(), hex}, asUser);
    if (exclusive >= 0)
        ::close(exclusive);
    QCOMPARE(run.exitCode, 4);
    const QString process = holder ? QString::number(holder->processId()) : QString();
    const QString expected = "board-load: " + said.replace("%1", line.devicePath()).replace("%2", process) + "\n";
    QCOMPARE(QString::fromLocal8Bit(run.err), expected);
}

void TestBoardLoad::noAnswerFromTheBootLoader() {
    PtyPair line; // a board that never answers
    const Run run = boardLoad({"--port", line.devicePath(), hexFile(100)});
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains("Time out waiting for device"), run.err.constData());
    QCOMPARE(line.readUntilQuiet(50), QByteArray("\\a"));
}

void TestBoardLoad::deviceGoneDuringTheTransfer() {
    PtyPair line;
    QProcess process;
    process.start(testsupport::binPath("board-load"), {"--port", line.devicePath(), hexFile(40000)});
    QCOMPARE(line.read(2, 10000), QByteArray("\\b"));
    // Start requests as a boot loader sends them, until the first 1K block's header comes.
    QByteArray header;
    for (int request = 0; request < 20 && header.isEmpty(); ++request) {
        QVERIFY(line.write("C"));
        header = line.read(3, 500);
    }
    QCOMPARE(header, QByteArray("\x02\x01\xFE"));
    line.closeHeldSlave();
    line.closeMaster(); // unplugged
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 7);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("No such device") || err.contains("transfer failed"), err.constData());
}

QTEST_GUILESS_MAIN(TestBoardLoad)
#include "test_board_load.moc"
