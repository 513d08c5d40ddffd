// The YMODEM receiver against a scripted sender, and the sender against a scripted receiver,
// over a pseudo-terminal: names from the line that would leave the folder or carry control
// characters, an existing file kept or replaced, a size that lies (a longer file is cut, a
// block 0 that does not parse is damaged), and what the sender puts in block 0.

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
constexpr char NAK = 0x15, ACK = 0x06, EOT = 0x04;
const QByteArray kAck(1, ACK), kNak(1, NAK), kRequest("C");
const QByteArray kCanPair("\x18\x18", 2);

// The NUL goes in as a char, so it stays in the array and ends the name. block() later fills the
// rest of block 0 with NULs, which end the fields in turn.
QByteArray header(const QByteArray &name, const QByteArray &fields) { return name + '\0' + fields; }

// The peer sends one file: block 0, then `data` in 1K blocks, then the confirmed end.
bool sendFile(EngineRig &rig, const QByteArray &block0, const QByteArray &data) {
    // The receiver speaks first: its "C" asks for block 0 with CRC checks. Reading it here keeps
    // the later replies in step.
    if (rig.read(1) != kRequest)
        return false;
    rig.send(block(0, block0, 128, Check::Crc));
    // A good block 0 earns two bytes: ACK for the block, then a new "C" that starts the data.
    if (rig.read(2) != kAck + kRequest)
        return false;
    // Data blocks count from 1, as block 0 carried the name. 1500 bytes make two blocks, 1024
    // bytes and then 476 filled up to 1024 with 0x1a; empty data goes straight to the end.
    for (qsizetype at = 0, number = 1; at < data.size(); at += 1024, ++number) {
        rig.send(block(int(number), data.mid(at, 1024), 1024, Check::Crc, '\x1a'));
        if (rig.read(1) != kAck)
            return false;
    }
    return rig.sendConfirmedEnd();
}

// Call it after sendFile(): it takes the "C" with which the receiver asks for the next file, and
// answers with a block 0 of 128 NULs. The empty name ends the batch, so the reply is ACK alone,
// with no further "C".
bool endBatch(EngineRig &rig) {
    if (rig.read(1) != kRequest)
        return false;
    rig.send(block(0, QByteArray(), 128, Check::Crc));
    return rig.read(1) == kAck;
}

// Hidden and system entries are listed too, so a leftover dot file or a dangling link also shows
// in the comparisons.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

// Each test plays the peer by hand on an EngineRig, and each _data slot supplies the rows for the
// slot it is named after. The order of reads and sends is the protocol itself: a reply left unread
// would be taken for the answer to the next step.
class TestYModemNames : public QObject {
    Q_OBJECT

private slots:
    void nameStaysInTheFolder_data();
    void nameStaysInTheFolder();
    void existingFileIsKeptOrReplaced_data();
    void existingFileIsKeptOrReplaced();
    void longerFileIsCutToItsSize();
    void blockZeroThatDoesNotParseIsRejected_data();
    void blockZeroThatDoesNotParseIsRejected();
    void senderDescribesEachFileInBlockZero_data();
    void senderDescribesEachFileInBlockZero();
    void receiverThatAsksWithNakCannotTakeABatch();
};

// What is stored is the part after the last slash or backslash. Where that leaves no usable name,
// as with ".." or "dir/", the file becomes received.bin.
void TestYModemNames::nameStaysInTheFolder_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("stored");
    QTest::newRow("parent folder") << QByteArray("../x") << "x";
    QTest::newRow("absolute path") << QByteArray("/etc/x") << "x";
    QTest::newRow("up through a folder") << QByteArray("a/../../x") << "x";
    QTest::newRow("backslashes") << QByteArray("..\\..\\x") << "x";
    QTest::newRow("the parent itself") << QByteArray("..") << "received.bin";
    QTest::newRow("a folder, no name") << QByteArray("dir/") << "received.bin";
    // The literal is split because "\x07b" would be read as one hex escape. ESC, BEL and DEL each
    // turn into one underscore, while the printable "[2J" stays.
    QTest::newRow("control characters") << QByteArray("a\x1b[2J\x07" "b\x7f") << "a_[2J_b_";
    QTest::newRow("spaces and UTF-8") << QByteArray("r\xc3\xa9sum\xc3\xa9 1.txt") << QString::fromUtf8("r\xc3\xa9sum\xc3\xa9 1.txt");
}

void TestYModemNames::nameStaysInTheFolder() {
    QFETCH(QByteArray, sent);
    QFETCH(QString, stored);
    EngineRig rig(Engine::YModem);
    QVERIFY(rig.isReady());
    // Two levels, so that a name climbing one folder, such as "../x", would land in "in", where
    // the listing below would show it.
    const QString folder = rig.path(QStringLiteral("in/deeper"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray data = pattern(1500);
    rig.receiveBatch(folder);
    // The 1500 bytes travel as 2048 with their padding; the size field is what lets the receiver
    // store exactly 1500.
    QVERIFY(sendFile(rig, header(sent, "1500"), data));
    QVERIFY(endBatch(rig));
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(entries(folder), QStringList{stored});
    QCOMPARE(entries(rig.path(QStringLiteral("in"))), QStringList{"deeper"});
    const QString path = QDir(folder).filePath(stored);
    QVERIFY(testsupport::readFile(path) == data);
    QCOMPARE(rig.log().fileInfos, (QList<QPair<QString, int>>{{path, 1500}}));
    QCOMPARE(rig.log().filesDone, (QList<QPair<QString, qint64>>{{path, 1500}}));
    // The log tells the name as it came, its control characters shown as codes.
    QCOMPARE(rig.log().notes.size(), 1);
    QVERIFY2(rig.log().notes[0].contains(path), qPrintable(rig.log().notes[0]));
    QVERIFY2(!rig.log().notes[0].contains(QChar(0x1b)), qPrintable(rig.log().notes[0]));
    if (sent.contains('\x1b'))
        QVERIFY2(rig.log().notes[0].contains(QLatin1String("a\\x1b[2J\\x07b\\x7f")), qPrintable(rig.log().notes[0]));
}

void TestYModemNames::existingFileIsKeptOrReplaced_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("kept") << false;
    QTest::newRow("replaced with Overwrite") << true;
}

void TestYModemNames::existingFileIsKeptOrReplaced() {
    QFETCH(bool, overwrite);
    EngineRig rig(Engine::YModem);
    QVERIFY(rig.isReady());
    const QString folder = rig.path(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(folder));
    const QString existing = QDir(folder).filePath(QStringLiteral("fw.bin"));
    QVERIFY(testsupport::writeFile(existing, "the old one"));
    const QByteArray data = pattern(300);
    rig.batchEngine().SetOverwrite(overwrite);
    rig.receiveBatch(folder);
    QVERIFY(sendFile(rig, header("fw.bin", "300"), data));
    QVERIFY(endBatch(rig));
    QCOMPARE(rig.waitForEnd(), 0);
    // A kept file makes the new one take a number before its extension: fw.bin arrives as
    // fw-1.bin.
    const QString stored = overwrite ? existing : QDir(folder).filePath(QStringLiteral("fw-1.bin"));
    QVERIFY(testsupport::readFile(stored) == data);
    if (!overwrite)
        QCOMPARE(testsupport::readFile(existing), QByteArray("the old one"));
    // The count also catches a temporary or backup file left behind in either case.
    QCOMPARE(entries(folder).size(), overwrite ? 1 : 2);
    QCOMPARE(rig.log().filesDone.first().first, stored);
}

void TestYModemNames::longerFileIsCutToItsSize() {
    EngineRig rig(Engine::YModem);
    QVERIFY(rig.isReady());
    const QString folder = rig.path(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(folder));
    // Three blocks of data for a file said to be 1500 bytes: the third is past its end.
    const QByteArray data = pattern(3000);
    rig.receiveBatch(folder);
    // The size is decimal, the time and mode octal. Block 2 holds the last 476 bytes that count;
    // sendFile() still needs an ACK for block 3, so the surplus must be accepted and dropped, not
    // refused.
    QVERIFY(sendFile(rig, header("short.bin", "1500 14000000000 100644"), data));
    QVERIFY(endBatch(rig));
    QCOMPARE(rig.waitForEnd(), 0);
    const QString path = QDir(folder).filePath(QStringLiteral("short.bin"));
    QVERIFY(testsupport::readFile(path) == data.left(1500));
    // The leading 0 makes this an octal literal with the same digits as the field sent: 1610612736
    // seconds.
    QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), qint64(014000000000));
    // One note more than a file of the right size gives; the second tells of the cut.
    QCOMPARE(rig.log().notes.size(), 2);
    QVERIFY2(rig.log().notes[1].contains(QLatin1String("cut")), qPrintable(rig.log().notes[1]));
    QCOMPARE(rig.log().filesDone.first().second, 1500);
}

void TestYModemNames::blockZeroThatDoesNotParseIsRejected_data() {
    QTest::addColumn<QByteArray>("damaged");
    // 128 bytes fill the block completely, so block() adds no padding NUL that would end the name.
    QTest::newRow("no NUL after the name") << QByteArray(128, 'n');
    QTest::newRow("size not a number") << header("a.bin", "12x4 0 0");
    QTest::newRow("negative size") << header("a.bin", "-5");
    QTest::newRow("absurd size") << header("a.bin", "99999999999999999999999");
    // One more than the largest 32-bit int, 2147483647; the file information event carries the
    // size as an int.
    QTest::newRow("size past the events' range") << header("a.bin", "2147483648");
}

// The damaged block 0 is refused with NAK and counted; the good one after it is taken.
void TestYModemNames::blockZeroThatDoesNotParseIsRejected() {
    QFETCH(QByteArray, damaged);
    EngineRig rig(Engine::YModem);
    QVERIFY(rig.isReady());
    const QString folder = rig.path(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(folder));
    rig.receiveBatch(folder);
    QCOMPARE(rig.read(1), kRequest);
    rig.send(block(0, damaged, 128, Check::Crc));
    // NAK comes without a "C": the peer repeats block 0 and is not asked for data.
    QCOMPARE(rig.read(1), kNak);
    QCOMPARE(rig.log().errorCodes, QList<int>{xmodem::BlockRejected});
    const QByteArray data = pattern(10);
    rig.send(block(0, header("a.bin", "10"), 128, Check::Crc));
    QCOMPARE(rig.read(2), kAck + kRequest);
    rig.send(block(1, data, 128, Check::Crc, '\x1a'));
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QVERIFY(endBatch(rig));
    QCOMPARE(rig.waitForEnd(), 0);
    // The refused block 0 must leave no file behind, under its own name or another.
    QCOMPARE(entries(folder), QStringList{"a.bin"});
    QVERIFY(testsupport::readFile(QDir(folder).filePath(QStringLiteral("a.bin"))) == data);
}

void TestYModemNames::senderDescribesEachFileInBlockZero_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("blockSize");
    QTest::newRow("a short name") << "fw image.bin" << 128;
    // The name alone is 154 bytes, more than a 128-byte block holds. The short one needs 33: 12
    // for the name, 1 for the NUL and 20 for the fields.
    QTest::newRow("a name that needs 1K") << QString(150, QLatin1Char('n')) + QStringLiteral(".bin") << 1024;
}

void TestYModemNames::senderDescribesEachFileInBlockZero() {
    QFETCH(QString, name);
    QFETCH(int, blockSize);
    EngineRig rig(Engine::YModem);
    QVERIFY(rig.isReady());
    QVERIFY(QDir().mkpath(rig.path(QStringLiteral("out"))));
    const QString path = rig.path(QStringLiteral("out/") + name);
    QVERIFY(testsupport::writeFile(path, "x"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A fixed time makes block 0 predictable: 1600000000 is 13727410000 in octal. Setting it
        // needs an open file, and the scope closes that file before the batch starts.
        QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime));
        // These permissions are 0640; with the regular file type, 0100000, they give the mode
        // 100640 expected below.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    }
    rig.sendBatch({path});
    rig.send(kRequest);
    // Three bytes of header and two of CRC surround the data: 133 bytes for the short name, 1029
    // for the long one.
    const QByteArray got = rig.read(3 + blockSize + 2);
    const QByteArray expected = name.toUtf8() + '\0' + "1 " + QByteArray::number(1600000000, 8) + " 100640";
    QCOMPARE(got, block(0, expected, blockSize, Check::Crc));
    rig.send(kAck + kRequest);
    // The single data byte goes in a 128-byte block after either block 0, filled with 0x1a where
    // block 0 is filled with NULs.
    QCOMPARE(rig.read(3 + 128 + 2), block(1, "x", 128, Check::Crc, '\x1a'));
    rig.send(kAck);
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    // ACK confirms the end of the file and "C" asks for the next one. There is none, so an empty
    // block 0 follows.
    rig.send(kAck + kRequest);
    QCOMPARE(rig.read(3 + 128 + 2), block(0, QByteArray(), 128, Check::Crc));
    rig.send(kAck);
    QCOMPARE(rig.waitForEnd(), 0);
}

// NAK asks for checksum blocks, which the sender does not accept for a batch: it gives up with its
// own exit code.
void TestYModemNames::receiverThatAsksWithNakCannotTakeABatch() {
    EngineRig rig(Engine::YModem);
    QVERIFY(rig.isReady());
    const QString path = rig.path(QStringLiteral("a.bin"));
    QVERIFY(testsupport::writeFile(path, "x"));
    rig.sendBatch({path});
    rig.send(kNak);
    QCOMPARE(rig.waitForEnd(), xmodem::BatchNotSupported);
    // This is the first read from the line, so the two CAN bytes also show that no block 0 went
    // out before them.
    QCOMPARE(rig.read(2), kCanPair);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestYModemNames)
#include "test_ymodem_names.moc"
