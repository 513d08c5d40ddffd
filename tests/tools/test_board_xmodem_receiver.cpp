// The virtual board's XModem receiver against a sender played by hand: blocks of both
// sizes, fill at the end, faulty blocks asked for again, a repeated block stored once,
// block numbers past 255, the sender cancelling, a block out of order and too many errors.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "device_line.h"
#include "test_files.h"
#include "virtual_board.h"
#include "xmodem_blocks.h"

using testsupport::VirtualBoard;
using namespace xmodemblocks;

namespace {
// Data that ends in neither of the usual fill bytes.
QByteArray payload(int size, int seed) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 17 + 1) & 0xFF);
    // The last byte is neither NUL nor 0x1A, so no data byte at the end can be counted as fill.
    // back() needs a non-empty array, so size must be at least 1.
    data.back() = char(0xFF);
    return data;
}

// Takes its own copy, so the caller's good block stays usable for the repeat. The CRC is not
// worked out again, which is what makes the block faulty.
QByteArray withByte(QByteArray bytes, int at, char value) {
    bytes[at] = value;
    return bytes;
}

const QByteArray kAck(1, ACK);
const QByteArray kNak(1, NAK);
const QByteArray kEot(1, EOT);
const QByteArray kCanPair = QByteArray(2, CAN);

// `bytes` counts all that was stored, fill included; `data` leaves out the fill at the end.
QByteArray fits(int bytes, int data) {
    return "received " + QByteArray::number(bytes) + " bytes, " + QByteArray::number(data) +
           " of them data: fits size class a (up to 30000 bytes)";
}
} // namespace

class TestBoardXmodemReceiver : public QObject {
    Q_OBJECT
private slots:
    void handMadeCrcIsTheStandardOne();
    void exchange_data();
    void exchange();
    void imageThatCannotBeStored();
};

// 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits. It ties block() to
// the standard, since the rows below trust its CRC.
void TestBoardXmodemReceiver::handMadeCrcIsTheStandardOne() {
    QCOMPARE(crc16Xmodem("123456789"), quint16(0x31C3));
}

// Each row pairs sent[i] with replies[i], so both lists need the same length. An empty reply means
// that nothing is read after that entry.
void TestBoardXmodemReceiver::exchange_data() {
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QByteArray>("image"); // null: no image file is written
    QTest::addColumn<QByteArray>("report");

    const QByteArray k1 = payload(1024, 1), s2 = payload(128, 2), s3 = payload(128, 3);
    const QByteArray b1 = block(1, k1), b2 = block(2, s2), alone = block(1, s2);

    QTest::newRow("1K and 128-byte blocks") << QByteArrayList{b1, b2, kEot} << QByteArrayList{kAck, kAck, kAck}
                                            << k1 + s2 << fits(1152, 1152);
    // 100 data bytes and 28 NULs make one 128-byte block: the image keeps all 128, only the report
    // counts 100.
    const QByteArray zeroFilled = payload(100, 4) + QByteArray(28, '\0');
    QTest::newRow("zero fill is no data") << QByteArrayList{block(1, zeroFilled), kEot} << QByteArrayList{kAck, kAck}
                                          << zeroFilled << fits(128, 100);
    const QByteArray endMarkFilled = payload(1000, 5) + QByteArray(24, '\x1a');
    QTest::newRow("end mark fill is no data")
        << QByteArrayList{block(1, endMarkFilled), kEot} << QByteArrayList{kAck, kAck} << endMarkFilled
        << fits(1024, 1000);
    // QByteArray("") is empty but not null, so an image file of 0 bytes is expected here, unlike
    // the rows with QByteArray().
    QTest::newRow("nothing but EOT") << QByteArrayList{kEot} << QByteArrayList{kAck} << QByteArray("") << fits(0, 0);

    // A 1K block is 3 header bytes, 1024 data bytes and 2 CRC bytes, so index 1028 is the low CRC
    // byte: the data itself is intact.
    QTest::newRow("wrong CRC asked for again")
        << QByteArrayList{withByte(b1, 1028, char(b1[1028] ^ 1)), b1, kEot} << QByteArrayList{kNak, kAck, kAck} << k1
        << fits(1024, 1024);
    QTest::newRow("spoilt data asked for again")
        << QByteArrayList{withByte(alone, 40, char(alone[40] ^ 0x10)), alone, kEot} << QByteArrayList{kNak, kAck, kAck}
        << s2 << fits(128, 128);
    // Index 2 is the complement, 0xFE for block 1. The CRC covers only the data and still matches,
    // so the number check alone must refuse this block.
    QTest::newRow("number and complement disagree")
        << QByteArrayList{withByte(alone, 2, char(0x00)), alone, kEot} << QByteArrayList{kNak, kAck, kAck} << s2
        << fits(128, 128);
    // The rest of the block goes out only after the NAK, so the 500 bytes cannot run together with
    // the repeat.
    QTest::newRow("block cut short") << QByteArrayList{b1.left(500), b1, kEot} << QByteArrayList{kNak, kAck, kAck}
                                     << k1 << fits(1024, 1024);
    // Noise ahead of the first block gets no NAK of its own: the one ACK belongs to the block.
    QTest::newRow("noise before the first block")
        << QByteArrayList{"\r\nxy" + b1, kEot} << QByteArrayList{kAck, kAck} << k1 << fits(1024, 1024);
    // Once a block has been taken, a stray byte is answered with NAK, and block 2 must still go in
    // after it.
    QTest::newRow("noise between blocks") << QByteArrayList{b1, "?", b2, kEot}
                                          << QByteArrayList{kAck, kNak, kAck, kAck} << k1 + s2 << fits(1152, 1152);
    QTest::newRow("repeated block stored once") << QByteArrayList{b1, b1, b2, kEot}
                                                << QByteArrayList{kAck, kAck, kAck, kAck} << k1 + s2 << fits(1152, 1152);

    QByteArrayList many, acks;
    QByteArray manyData;
    // Block 257 carries the same number as the first block and must not pass for a repeat. 257 *
    // 128 = 32896 bytes, above the 30000 of the class, yet the image is still expected whole.
    for (int n = 1; n <= 257; ++n) { // block 256 carries the number 0, block 257 the number 1
        const QByteArray data = payload(128, n);
        many << block(n, data);
        acks << kAck;
        manyData += data;
    }
    QTest::newRow("numbers past 255, too big for the class")
        << many + QByteArrayList{kEot} << acks + QByteArrayList{kAck} << manyData
        << QByteArray("received 32896 bytes, 32896 of them data: too big for size class a (up to 30000 bytes)");

    // The board sends no answer to the cancel, only its report, and block 1 leaves no image file
    // although it was acknowledged.
    QTest::newRow("sender cancels") << QByteArrayList{b1, kCanPair} << QByteArrayList{kAck, {}} << QByteArray()
                                    << QByteArray("transfer cancelled by the sender");
    QTest::newRow("block out of order") << QByteArrayList{b1, block(3, s3)} << QByteArrayList{kAck, kCanPair}
                                        << QByteArray() << QByteArray("transfer failed: block 3 came where 2 was due");
    QByteArrayList faulty, naks;
    // Nine faulty blocks are each answered with NAK, the tenth with two CANs. The good block never
    // follows, so the errors come in a row.
    for (int n = 1; n <= 10; ++n) {
        faulty << withByte(alone, 100, char(alone[100] + 1));
        naks << (n < 10 ? kNak : kCanPair);
    }
    QTest::newRow("ten faulty blocks") << faulty << naks << QByteArray()
                                       << QByteArray("transfer failed: too many faulty blocks");
}

// Plays one row in lockstep: each entry is written, then its reply read in full before the next.
// Afterwards the report must appear on the line and in the log, and the image must match or be
// absent.
void TestBoardXmodemReceiver::exchange() {
    QFETCH(QByteArrayList, sent);
    QFETCH(QByteArrayList, replies);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, report);
    QTemporaryDir folder;
    const QString imagePath = folder.filePath("image.bin");
    // One start request now, the next only after the test is long over.
    VirtualBoard board({"--prompt", "62", "--requests", "2", "--request-interval", "60000", "--image", imagePath});
    DeviceLine sender(board.devicePath());
    // Two characters go out, a backslash and the letter; the "C" that comes back is the request to
    // start with CRC blocks.
    QVERIFY(sender.write("\\a"));
    QCOMPARE(sender.read(1), QByteArray("C"));
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QVERIFY(sender.write(sent[i]));
        if (!replies[i].isEmpty())
            QCOMPARE(sender.read(int(replies[i].size())).toHex(' '), replies[i].toHex(' '));
    }
    // 62 in the board's options is the code of '>', so reading through it takes in the whole
    // report and the prompt.
    QCOMPARE(sender.readThrough('>'), "\r\n" + report + "\r\n>");
    if (image.isNull()) {
        QVERIFY(!QFile::exists(imagePath));
    } else {
        bool ok = false;
        QCOMPARE(testsupport::readFile(imagePath, &ok), image);
        QVERIFY(ok);
    }
    QVERIFY(board.log().contains("boot: " + report + "\n"));
}

// The folder in the path is never made, so the file cannot be opened. The transfer is still
// acknowledged to its end, and the error shows only in the closing message.
void TestBoardXmodemReceiver::imageThatCannotBeStored() {
    QTemporaryDir folder;
    const QString imagePath = folder.filePath("missing-folder/image.bin");
    VirtualBoard board({"--prompt", "62", "--request-interval", "60000", "--image", imagePath});
    DeviceLine sender(board.devicePath());
    QVERIFY(sender.write("\\d"));
    QCOMPARE(sender.read(1), QByteArray("C"));
    // Block and EOT go out in one write, so the EOT may already be waiting while the board handles
    // the block; both ACKs are read together.
    QVERIFY(sender.write(block(1, payload(128, 1)) + kEot));
    QCOMPARE(sender.read(2), kAck + kAck);
    QCOMPARE(sender.readThrough('>'),
             "\r\nimage not stored: cannot write " + imagePath.toLocal8Bit() + ": No such file or directory\r\n>");
}

QTEST_GUILESS_MAIN(TestBoardXmodemReceiver)
#include "test_board_xmodem_receiver.moc"
