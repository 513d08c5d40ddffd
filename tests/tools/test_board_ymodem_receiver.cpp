// The virtual board's "loady" against a YMODEM sender played by hand: block 0 with and
// without a size, a damaged block 0 or one that does not read as a name and size asked for
// again, names with control characters and paths shown escaped, EOT refused once (and a
// single EOT taken after a wait), the sender cancelling mid-file, files cut short, blocks out
// of order, and batches past the board's limit; YMODEM-G ("loady -g"), where nothing is
// asked for again. Then the board is back at its interpreter.

#include <QTest>

#include "crc32_oracle.h"
#include "device_line.h"
#include "virtual_board.h"
#include "xmodem_blocks.h"

using testsupport::VirtualBoard;
using namespace xmodemblocks;

namespace {
// The expected reports spell this number out and the rows' sizes are chosen around it, so a change
// here means changing them too.
constexpr int kLimit = 1000; // the batch limit the board runs with here

// Data that ends in neither of the usual fill bytes.
QByteArray payload(int size, int seed) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 37 + seed * 11 + 3) & 0xFF);
    // back() on an empty array is not allowed, hence the guard for size 0.
    if (size > 0)
        data.back() = char(0xFF);
    return data;
}

// Block 0 with `content` (the name, NUL, the fields), filled with NULs.
QByteArray blockZero(const QByteArray &content) { return block(0, content + QByteArray(128 - content.size(), '\0')); }

// Works on a copy and leaves the CRC as it was, so the changed block fails its check while the
// caller's original stays good.
QByteArray withByte(QByteArray bytes, int at, char value) {
    bytes[at] = value;
    return bytes;
}

// Takes the name as the board prints it, not as it was sent, and the data after the cut to the
// declared size, since count and CRC-32 are those of the kept bytes.
QByteArray received(const QByteArray &escapedName, const QByteArray &data) {
    return "received \"" + escapedName + "\" " + QByteArray::number(data.size()) + " bytes crc32 0x" +
           crc32oracle::hex(data);
}

// Begins with the typed command and its CR, which the board echoes. playSender cuts the command
// out at the first CR, so both announcements must keep this form.
const QByteArray kAnnounced = "loady\r\r\nreceiving YMODEM batch (loady)\r\n";
const QByteArray kAnnouncedStreaming = "loady -g\r\r\nreceiving streaming YMODEM batch (loady -g)\r\n";
const QByteArray kAck(1, ACK), kNak(1, NAK), kEot(1, EOT), kCanPair(2, CAN);
const QByteArray kAckAsk = kAck + "C"; // acknowledged, and the next block asked for
// 128 NULs: a block 0 with an empty name, which closes the batch.
const QByteArray kEnd = blockZero("");
} // namespace

// Qt Test runs each slot once for each row of the slot with the same name and "_data". exchange
// and streaming share playSender and differ in the announcement and the request letter.
class TestBoardYmodemReceiver : public QObject {
    Q_OBJECT
private slots:
    void exchange_data();
    void exchange();
    void streaming_data();
    void streaming();
    void giveUpWithoutSender();
};

void TestBoardYmodemReceiver::exchange_data() {
    QTest::addColumn<QByteArrayList>("sent");    // an empty entry sends nothing and waits for its reply
    QTest::addColumn<QByteArrayList>("replies"); // an empty entry expects none
    QTest::addColumn<QByteArray>("report");      // the lines the board answers, CR LF between them

    const QByteArray text = payload(300, 1);
    // The first 300 bytes are `text`, the other 724 are ordinary data rather than fill, so only
    // the declared size can tell the receiver where to cut.
    const QByteArray k1 = text + payload(1024 - 300, 2);
    // 300 bytes make two full blocks and 44 bytes, filled up with 84 end marks to 128.
    const QByteArray s1 = text.left(128), s2 = text.mid(128, 128), s3 = text.mid(256) + QByteArray(84, '\x1a');
    // The length is given because the literal holds a NUL. The literal is split after \0 because
    // "\0300" would be read as the octal escape \030 and a "0".
    const QByteArray h300 = blockZero(QByteArray("notes.txt\0" "300 14734712345 100644 0 1 300", 40));
    // EOT stands twice because the first is refused with NAK and only the second is acknowledged,
    // with the request for the next block 0. acksText matches this list entry by entry.
    const QByteArrayList sendText{h300, block(1, s1), block(2, s2), block(3, s3), kEot, kEot};
    const QByteArrayList acksText{kAckAsk, kAck, kAck, kAck, kNak, kAckAsk};
    const QByteArray textReceived = received("notes.txt", text);

    QTest::newRow("one file, cut to its size")
        << sendText + QByteArrayList{kEnd} << acksText + QByteArrayList{kAck}
        << textReceived + "\r\nbatch received: 1 file, 300 bytes";
    const QByteArray h0 = blockZero(QByteArray("empty\0" "0", 7));
    QTest::newRow("empty file and a 1K block")
        << QByteArrayList{h0, kEot, kEot, blockZero(QByteArray("k\0" "300", 5)), block(1, k1), kEot, kEot, kEnd}
        << QByteArrayList{kAckAsk, kNak, kAckAsk, kAckAsk, kAck, kNak, kAckAsk, kAck}
        << received("empty", {}) + "\r\n" + received("k", text) + "\r\nbatch received: 2 files, 300 bytes";
    // With no size to cut to, the 84 end marks stay in the file: 128 bytes, not 44.
    QTest::newRow("no size: every block kept")
        << QByteArrayList{blockZero(QByteArray("raw\0", 4)), block(1, s3), kEot, kEot, kEnd}
        << QByteArrayList{kAckAsk, kAck, kNak, kAckAsk, kAck} << received("raw", s3) + "\r\nbatch received: 1 file, 128 bytes";
    // After the NAK nothing more is sent. The board then takes the one EOT as the end of the file
    // and asks for the next block 0 with a plain "C", without an ACK.
    QTest::newRow("single EOT taken after a wait")
        << QByteArrayList{h0, kEot, {}, kEnd} << QByteArrayList{kAckAsk, kNak, "C", kAck}
        << received("empty", {}) + "\r\nbatch received: 1 file, 0 bytes";

    // Index 20 falls on a digit of the time field, so the CRC no longer fits. mid(1) leaves out
    // the h300 that is already in the list.
    QTest::newRow("damaged block 0 asked for again")
        << QByteArrayList{withByte(h300, 20, 'X'), h300} + sendText.mid(1) + QByteArrayList{kEnd}
        << QByteArrayList{kNak} + acksText + QByteArrayList{kAck} << textReceived + "\r\nbatch received: 1 file, 300 bytes";
    // blockZero works out a matching CRC for this content, so the NAK comes from the unreadable
    // size, not from a damaged block.
    QTest::newRow("block 0 with a size that is no number")
        << QByteArrayList{blockZero(QByteArray("notes.txt\0" "3x0", 13)), h300} + sendText.mid(1) + QByteArrayList{kEnd}
        << QByteArrayList{kNak} + acksText + QByteArrayList{kAck} << textReceived + "\r\nbatch received: 1 file, 300 bytes";
    QTest::newRow("block 0 without a NUL")
        << QByteArrayList{block(0, QByteArray(128, 'n')), kEnd} << QByteArrayList{kNak, kAck}
        << QByteArray("batch received: 0 files, 0 bytes");
    // Both copies get the same answer, and the file is still opened and counted once.
    QTest::newRow("block 0 again after its answer was lost")
        << QByteArrayList{h300, h300} + sendText.mid(1) + QByteArrayList{kEnd}
        << QByteArrayList{kAckAsk} + acksText + QByteArrayList{kAck} << textReceived + "\r\nbatch received: 1 file, 300 bytes";

    // The literal is split after \x9b because a hex escape would take in the "1" that follows. The
    // report must show each control character, quote and backslash as an escape, so that a name
    // cannot steer the terminal.
    const QByteArray liar = "\x1b[2J\r\nroot# \x07\x9b" "1m\"\\";
    QTest::newRow("name with control characters shown escaped")
        << QByteArrayList{blockZero(liar + QByteArray("\0" "1", 2)), block(1, s1), kEot, kEot, kEnd}
        << QByteArrayList{kAckAsk, kAck, kNak, kAckAsk, kAck}
        << received("\\x1b[2J\\r\\nroot# \\x07\\x9b1m\\\"\\\\", s1.left(1)) + "\r\nbatch received: 1 file, 1 bytes";
    QTest::newRow("name with a path kept as a name")
        << QByteArrayList{blockZero(QByteArray("../../etc/passwd\0" "0", 18)), kEot, kEot, kEnd}
        << QByteArrayList{kAckAsk, kNak, kAckAsk, kAck} << received("../../etc/passwd", {}) + "\r\nbatch received: 1 file, 0 bytes";

    // The third EOT gets the same answer as the second and must not end another file: the report
    // still has one.
    QTest::newRow("EOT again after its answer was lost")
        << sendText + QByteArrayList{kEot, kEnd} << acksText + QByteArrayList{kAckAsk, kAck}
        << textReceived + "\r\nbatch received: 1 file, 300 bytes";
    // Cancelling takes two CANs. One alone is answered with NAK, and the transfer goes on with
    // block 2.
    QTest::newRow("single CAN taken for noise")
        << QByteArrayList{h300, block(1, s1), QByteArray(1, CAN)} + sendText.mid(2) + QByteArrayList{kEnd}
        << QByteArrayList{kAckAsk, kAck, kNak} + acksText.mid(2) + QByteArrayList{kAck}
        << textReceived + "\r\nbatch received: 1 file, 300 bytes";
    QByteArrayList faulty, naks;
    for (int n = 1; n <= 10; ++n) {
        // Index 30 holds the character '0' of the mode field, code 48, so the values 1 to 10 spoil
        // it every time.
        faulty << withByte(h300, 30, char(n));
        naks << (n < 10 ? kNak : kCanPair);
    }
    QTest::newRow("ten faulty blocks")
        << faulty << naks << QByteArray("batch failed: too many faulty blocks, the last: wrong CRC in block 0");
    // The file finished before the cancel keeps its line in the report; only the one under way is
    // given up.
    QTest::newRow("sender cancels mid-file")
        << QByteArrayList{h0, kEot, kEot, h300, block(1, s1), kCanPair} << QByteArrayList{kAckAsk, kNak, kAckAsk, kAckAsk, kAck, {}}
        << received("empty", {}) + "\r\nbatch cancelled by the sender in \"notes.txt\" after 128 bytes";
    // The first EOT is refused as usual even though data is missing. Only the second counts as the
    // end and brings the failure.
    QTest::newRow("file cut short")
        << QByteArrayList{h300, block(1, s1), kEot, kEot} << QByteArrayList{kAckAsk, kAck, kNak, kCanPair}
        << QByteArray("batch failed: \"notes.txt\" ended after 128 of 300 bytes");
    QTest::newRow("block out of order")
        << QByteArrayList{h300, block(1, s1), block(3, s3)} << QByteArrayList{kAckAsk, kAck, kCanPair}
        << QByteArray("batch failed: block 3 came where 2 was due");
    QTest::newRow("data block where block 0 is due")
        << QByteArrayList{block(1, s1)} << QByteArrayList{kCanPair}
        << QByteArray("batch failed: block 1 came where block 0 was due");
    // 300 bytes received and 701 declared make 1001, one past the limit, so the board cancels on
    // block 0 before any data comes. The limit holds for the batch, not for each file.
    QTest::newRow("second file past the batch limit")
        << sendText + QByteArrayList{blockZero(QByteArray("big\0" "701", 8))} << acksText + QByteArrayList{kCanPair}
        << textReceived + "\r\nbatch failed: \"big\" of 701 bytes would take the batch past its limit of 1000 bytes";
    QTest::newRow("declared size past the batch limit")
        << QByteArrayList{blockZero(QByteArray("big\0" "1001", 9))} << QByteArrayList{kCanPair}
        << QByteArray("batch failed: \"big\" of 1001 bytes would take the batch past its limit of 1000 bytes");
    QByteArrayList unsized{blockZero(QByteArray("stream\0", 7))}, unsizedAcks{kAckAsk};
    // Without a declared size the limit can only act on what arrives: seven blocks are 896 bytes
    // and pass, the eighth makes 1024.
    for (int n = 1; n <= 8; ++n) { // 1024 bytes: the eighth block passes 1000
        unsized << block(n, payload(128, n));
        unsizedAcks << (n < 8 ? kAck : kCanPair);
    }
    QTest::newRow("data without a size past the batch limit")
        << unsized << unsizedAcks << QByteArray("batch failed: \"stream\" takes the batch past its limit of 1000 bytes");
}

// Types the command `announced` starts with, checks the announcement and the start request,
// plays the sender's part of the exchange and checks the report.
static void playSender(const QByteArray &announced, char request) {
    // QFETCH reads the row of whichever slot is running, so both data slots must offer these three
    // columns. A failed check returns only from this function, which is why the slots do nothing
    // after calling it.
    QFETCH(QByteArrayList, sent);
    QFETCH(QByteArrayList, replies);
    QFETCH(QByteArray, report);
    // One start request now, the next only after the test is long over.
    VirtualBoard board({"--prompt", "62", "--requests", "2", "--request-interval", "60000", "--batch-limit",
                        QString::number(kLimit)});
    DeviceLine sender(board.devicePath());
    QVERIFY(sender.write(announced.left(announced.indexOf('\r') + 1)));
    // One byte more than the announcement, for the first start request: "C" or, when streaming,
    // "G".
    QCOMPARE(sender.read(int(announced.size()) + 1), announced + request);
    for (qsizetype i = 0; i < sent.size(); ++i) {
        QVERIFY(sender.write(sent[i]));
        if (!replies[i].isEmpty())
            QCOMPARE(sender.read(int(replies[i].size())).toHex(' '), replies[i].toHex(' '));
    }
    QCOMPARE(sender.readThrough('>'), "\r\n" + report + "\r\n>");
    // Splitting at LF leaves a CR on every line but the last; it is chopped off, as the log ends
    // its lines with LF alone.
    for (const QByteArray &line : report.split('\n'))
        QVERIFY2(board.log().contains("loady: " + line.chopped(line.endsWith('\r') ? 1 : 0) + "\n"), board.log().constData());

    // A typed command that is echoed and followed by a prompt shows that the board has left the
    // receiver.
    QVERIFY(sender.write("list\r")); // back at the interpreter
    QCOMPARE(sender.readThrough('>'), QByteArray("list\r>"));
}

void TestBoardYmodemReceiver::exchange() { playSender(kAnnounced, 'C'); }

void TestBoardYmodemReceiver::streaming_data() {
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QByteArray>("report");
    const QByteArray text = payload(200, 7);
    // 72 bytes are left for the second block, so 56 end marks fill it to 128.
    const QByteArray s1 = text.left(128), s2 = text.mid(128) + QByteArray(56, '\x1a');
    const QByteArray h200 = blockZero(QByteArray("log.txt\0" "200", 11));
    // Block 0 and the blocks are not acknowledged: the sender streams them.
    QTest::newRow("streamed file") << QByteArrayList{h200 + block(1, s1) + block(2, s2), kEot, kEot, kEnd}
                                   << QByteArrayList{"G", kNak, kAck + "G", kAck}
                                   << received("log.txt", text) + "\r\nbatch received: 1 file, 200 bytes";
    // The "G" answers block 0. Block 2 then fails its CRC, and as a streaming sender does not wait
    // for answers the board cancels at once instead of sending NAK.
    QTest::newRow("damaged block cancels")
        << QByteArrayList{h200 + block(1, s1) + withByte(block(2, s2), 9, 'x')} << QByteArrayList{"G" + kCanPair}
        << QByteArray("batch failed: wrong CRC in block 2, which YMODEM-G cannot ask for again");
    // No "G" comes before the CANs, because block 0 was not accepted.
    QTest::newRow("damaged block 0 cancels")
        << QByteArrayList{withByte(h200, 5, 'x')} << QByteArrayList{kCanPair}
        << QByteArray("batch failed: wrong CRC in block 0, which YMODEM-G cannot ask for again");
}

void TestBoardYmodemReceiver::streaming() { playSender(kAnnouncedStreaming, 'G'); }

// Nobody answers, so the three requests, 50 ms apart, end in a report and the prompt. The
// interpreter must then still take a command.
void TestBoardYmodemReceiver::giveUpWithoutSender() {
    VirtualBoard board({"--prompt", "62", "--requests", "3", "--request-interval", "50"});
    DeviceLine line(board.devicePath());
    QVERIFY(line.write("loady\r"));
    QCOMPARE(line.readThrough('>'), kAnnounced + "CCC\r\nno batch received: no answer to 3 start requests\r\n>");
    QVERIFY(board.waitForLog("load loady started\n"));
    QVERIFY(line.write("run\r"));
    QCOMPARE(line.readThrough('>'), QByteArray("run\r>"));
}

QTEST_GUILESS_MAIN(TestBoardYmodemReceiver)
#include "test_board_ymodem_receiver.moc"
