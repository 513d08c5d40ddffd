// The sending side against a scripted receiver over a pseudo-terminal: blocks, padding,
// numbering, replies, the start request and the end of file, abort, and the file opening.

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// Bytes the scripted receiver sends or expects by hand; each is one byte, so sends below wrap them
// as QByteArray(1, X), which takes a count and a fill byte.
constexpr char NAK = 0x15, ACK = 0x06, CAN = 0x18, EOT = 0x04;
// What the tests expect on the line when our own side gives up. A cancel that came from the peer
// is not answered with it.
const QByteArray kCanPair("\x18\x18", 2);
// A stream long enough that a cancel sent after its first block comes well before its end,
// however loaded the machine.
constexpr int kLongStreamBlocks = 32 * 1024;

// A stream of kLongStreamBlocks cancelled after its first block ends as cancelled, before its
// end; what is wrong, or nothing. The cancel may be seen as soon as the first block has gone,
// before that block's packet event.
QString earlyStopFault(EngineRig &rig) {
    // The drain has to come before the wait: a stream nobody reads would fill the port's queue,
    // and the exit code would then tell of that and not of the cancel.
    const qsizetype rest = rig.readQuiet().size();
    const int exitCode = rig.waitForEnd();
    const QList<QPair<int, int>> &packets = rig.log().packets;
    const int lastPacket = packets.isEmpty() ? 0 : packets.last().first;
    // A frame is 3 + 1024 + 2 = 1029 bytes, so a stream that ran to its end would leave 32767 *
    // 1029 = 33717243 bytes of blocks after the first, and its EOT. Fewer than that, together with
    // a last packet number below 32768, shows that it stopped early.
    if (exitCode == int(xmodem::PeerCancelled) && rest < qsizetype(kLongStreamBlocks - 1) * 1029 &&
        lastPacket < kLongStreamBlocks)
        return {};
    return QStringLiteral("exit code %1, %2 bytes after the first block, last packet %3").arg(exitCode).arg(rest).arg(lastPacket);
}

// Ties a start request to the block size and check it must bring about, so that one test body can
// serve all three requests.
struct Mode {
    char request;
    int size;
    Check check;
};

Mode modeOf(char request) {
    // Whatever is not NAK gets 1K blocks with a CRC, so 'C' and 'G' give the same frames; they
    // differ only in whether the test acknowledges each block.
    return request == NAK ? Mode{NAK, 128, Check::Sum} : Mode{request, 1024, Check::Crc};
}
} // namespace

// Each test builds its own EngineRig, so nothing carries over from one to the next. A slot ending
// in _data fills the table for the slot of the same name, which Qt Test then runs once per row.
// Limits and time-outs are set on the engine before start(), and the script then reads and answers
// in step with the sender.
class TestXModemSender : public QObject {
    Q_OBJECT

private slots:
    void sendsPaddedBlocksThenEndOfFile_data();
    void sendsPaddedBlocksThenEndOfFile();
    void receiverTakingOnlySmallBlocks();
    void laterRefusalsKeepTheBlockSize();
    void nakRepeatsTheBlockUntilMaxErrors();
    void cancelAsTheReplyEnds();
    void answerThatIsNoAckSendsTheBlockAgain_data();
    void answerThatIsNoAckSendsTheBlockAgain();
    void startRequestFollowedByItsAckIsNoRejection();
    void noiseUpToMaxErrorsCancels();
    void silenceAfterTheEndSendsItAgain();
    void bytesOtherThanAStartRequest_data();
    void bytesOtherThanAStartRequest();
    void repliesOtherThanAckToEndOfFile();
    void cancelPairAnswersTheEnd_data();
    void cancelPairAnswersTheEnd();
    void fileThatShrinksEndsWhereItNowEnds();
    void peerThatStopsReadingFails_data();
    void peerThatStopsReadingFails();
    void errorsCountPerBlock();
    void streamingEndsOnCancelSeenBetweenBlocks();
    void streamingSeesCancelBehindOtherBytes();
    void abortSendsTheCancelPair_data();
    void abortSendsTheCancelPair();
    void missingFileCancels();
    void fileThatCannotBeWrittenIsSent_data();
    void fileThatCannotBeWrittenIsSent();
};

void TestXModemSender::sendsPaddedBlocksThenEndOfFile_data() {
    QTest::addColumn<char>("request");
    QTest::addColumn<int>("fileSize");
    QTest::newRow("NAK, empty file") << NAK << 0;
    QTest::newRow("NAK, 1 byte") << NAK << 1;
    QTest::newRow("NAK, 127 bytes") << NAK << 127;
    QTest::newRow("NAK, 128 bytes: one block") << NAK << 128;
    QTest::newRow("NAK, 129 bytes: two blocks") << NAK << 129;
    // 257 * 128 - 5 = 32891 bytes, which is 257 blocks with five bytes of padding in the last. The
    // number on the line is a single byte, so it goes 255, 0, 1 over the last three blocks.
    QTest::newRow("NAK, 257 blocks: numbers wrap") << NAK << 257 * 128 - 5;
    QTest::newRow("C, empty file") << 'C' << 0;
    QTest::newRow("C, 1000 bytes: one 1K block") << 'C' << 1000;
    QTest::newRow("C, 1024 bytes") << 'C' << 1024;
    QTest::newRow("C, 1025 bytes") << 'C' << 1025;
    QTest::newRow("G, 1025 bytes") << 'G' << 1025;
    QTest::newRow("G, 300 KiB") << 'G' << 300 * 1024;
}

// Plays a well-behaved receiver for each request and compares every frame byte for byte with one
// built by block(), then checks the events against the unpadded file.
void TestXModemSender::sendsPaddedBlocksThenEndOfFile() {
    QFETCH(char, request);
    QFETCH(int, fileSize);
    const Mode mode = modeOf(request);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QByteArray data = pattern(fileSize);
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, data));

    rig.start(TVaTransferMode::tmUpload, file);
    QVERIFY(rig.readQuiet(200).isEmpty()); // nothing before the request
    rig.send(QByteArray(1, request));
    const QByteArray body = padded(data, mode.size);
    const int blocks = int(body.size() / mode.size);
    // Three header bytes, the data, then one byte of checksum or two of CRC: 132 bytes for NAK,
    // 1029 for 'C' and 'G'. The count must be exact, because a read that is too long would wait
    // for bytes the sender holds back until its ACK.
    const qsizetype frameSize = 3 + mode.size + (mode.check == Check::Sum ? 1 : 2);
    for (int n = 1; n <= blocks; ++n) {
        const QByteArray frame = rig.read(frameSize);
        QCOMPARE(frame, block(n, body.mid((n - 1) * mode.size, mode.size), mode.size, mode.check));
        // In streaming mode the blocks must keep coming with no answer; only the EOT further down
        // is acknowledged.
        if (request != 'G')
            rig.send(QByteArray(1, ACK));
    }
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);

    // Announced once, with the path as it was given and the file's real size, not the padded one.
    QCOMPARE(rig.log().fileInfos, (QList<QPair<QString, int>>{{file, fileSize}}));
    // Progress counts file bytes and leaves the padding out. For 129 bytes in 128-byte blocks the
    // two events must say 128 and 129, not 256.
    const QString fault =
        packetEventsFault(rig.log().packets, blocks, [&](int n) { return std::min(n * mode.size, fileSize); });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(rig.log().errorCodes.isEmpty());
}

void TestXModemSender::receiverTakingOnlySmallBlocks() {
    // A boot loader that asks with "C" but refuses every 1K block: after two refusals of the
    // first, the file goes in 128-byte blocks with the CRC.
    EngineRig rig;
    QVERIFY(rig.isReady());
    // 300 bytes fit in a single 1K block but need three small ones, so the switch shows in the
    // number of blocks as well as in their size.
    const QByteArray data = pattern(300);
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, data));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("C");
    for (int refusal = 0; refusal < 2; ++refusal) {
        QCOMPARE(rig.read(3 + 1024 + 2), block(1, data, 1024, Check::Crc));
        rig.send(QByteArray(1, NAK));
    }
    // After the switch the file starts again from its first byte as block 1: 300 bytes are padded
    // to 384, which makes three blocks. They keep the two-byte CRC, because the receiver asked
    // with "C", so each frame is 133 bytes.
    const QByteArray body = padded(data, 128);
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(rig.read(3 + 128 + 2), block(n, body.mid((n - 1) * 128, 128), 128, Check::Crc));
        rig.send(QByteArray(1, ACK));
    }
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
    // The two refusals are reported differently: the first as an ordinary rejection, the second
    // with the code that marks the change to small blocks.
    QCOMPARE(rig.log().errorCodes, (QList<int>{xmodem::BlockRejected, xmodem::SmallBlocksOnly}));
}

void TestXModemSender::laterRefusalsKeepTheBlockSize() {
    // Once the first 1K block is taken, a refused block is only sent again.
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QByteArray data = pattern(2048);
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, data));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("C");
    QCOMPARE(rig.read(3 + 1024 + 2), block(1, data.first(1024), 1024, Check::Crc));
    rig.send(QByteArray(1, ACK));
    // Block 2 goes out three times: copies 0 and 1 are refused and copy 2 is taken. Two refusals
    // are just what would bring small blocks if they fell on block 1.
    for (int copy = 0; copy < 3; ++copy) {
        QCOMPARE(rig.read(3 + 1024 + 2), block(2, data.sliced(1024), 1024, Check::Crc));
        rig.send(QByteArray(1, copy < 2 ? NAK : ACK));
    }
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(rig.log().errorCodes, (QList<int>{xmodem::BlockRejected, xmodem::BlockRejected}));
}

// The error limit is left at its default here. Ten NAKs in a row use it up, and each of the ten
// copies has to be identical, number and padding included.
void TestXModemSender::nakRepeatsTheBlockUntilMaxErrors() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(100)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    const QByteArray expected = block(1, pattern(100), 128, Check::Sum);
    for (int attempt = 1; attempt <= 10; ++attempt) {
        QCOMPARE(rig.read(expected.size()), expected);
        rig.send(QByteArray(1, NAK));
    }
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::TooManyErrors));
    // Nine reports for ten refusals, since the tenth ends the transfer and shows up as the exit
    // code instead. The parentheses matter: they make a list of nine equal codes, where braces
    // would make a list of two numbers.
    QCOMPARE(rig.log().errorCodes, QList<int>(9, xmodem::BlockRejected));
    QCOMPARE(rig.log().errorCounts, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void TestXModemSender::cancelAsTheReplyEnds() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(300)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    QCOMPARE(rig.read(132).size(), 132);
    // One CAN is enough in answer to a block. In answer to the EOT a lone CAN counts as noise,
    // which repliesOtherThanAckToEndOfFile() checks.
    rig.send(QByteArray(1, CAN));
    QCOMPARE(rig.waitForEnd(), int(xmodem::PeerCancelled));
    QCOMPARE(rig.readQuiet(), QByteArray()); // no CAN pair back
}

void TestXModemSender::answerThatIsNoAckSendsTheBlockAgain_data() {
    // Which of the two blocks gets the bad answer. It matters because "C" or "G" can still be a
    // repeated start request before the first ACK, and so a rejection, but is mere noise after it.
    QTest::addColumn<int>("onBlock");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("silence: the answer was lost") << 2 << QByteArray() << int(xmodem::TimedOut);
    QTest::newRow("a letter: a damaged ACK") << 2 << QByteArray("x") << int(xmodem::LineNoise);
    QTest::newRow("a zero byte") << 2 << QByteArray(1, '\0') << int(xmodem::LineNoise);
    QTest::newRow("C after the first block's ACK is noise") << 2 << QByteArray("C") << int(xmodem::LineNoise);
    QTest::newRow("C before the first ACK: the block was damaged") << 1 << QByteArray("C") << int(xmodem::BlockRejected);
    QTest::newRow("G before the first ACK") << 1 << QByteArray("G") << int(xmodem::BlockRejected);
    QTest::newRow("silence after the first block") << 1 << QByteArray() << int(xmodem::TimedOut);
}

void TestXModemSender::answerThatIsNoAckSendsTheBlockAgain() {
    QFETCH(int, onBlock);
    QFETCH(QByteArray, reply);
    QFETCH(int, errorCode);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(2048)));
    // Short, so that the rows with an empty reply reach the time-out quickly. The read of the
    // repeated block is given 5000 ms, well beyond it.
    rig.engine().SetTimeout(400);
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("C");
    for (int number = 1; number <= 2; ++number) {
        const QByteArray frame = block(number, pattern(2048).mid((number - 1) * 1024, 1024), 1024, Check::Crc);
        QCOMPARE(rig.read(frame.size()), frame);
        if (number == onBlock) {
            rig.send(reply);
            // The same number and the same data must come again; moving on to the next block would
            // lose this one if the receiver never had it.
            QCOMPARE(rig.read(frame.size(), 5000), frame);
        }
        rig.send(QByteArray(1, ACK));
    }
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
    // Exactly one error: the repeat, once acknowledged, adds none of its own.
    QCOMPARE(rig.log().errorCodes, QList<int>{errorCode});
}

// A start request that crossed the first block on the line: the block's ACK follows it.
void TestXModemSender::startRequestFollowedByItsAckIsNoRejection() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(2048)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("C");
    QCOMPARE(rig.read(1029), block(1, pattern(2048).left(1024), 1024, Check::Crc));
    // Both bytes go in one write, so the ACK is right behind the "C". The same "C" alone is a
    // rejection in the table above, so the sender must not judge it before it has seen what
    // follows. Block 2 coming next, with no errors logged, shows that it did not.
    rig.send(QByteArray("C\x06", 2));
    QCOMPARE(rig.read(1029), block(2, pattern(2048).mid(1024), 1024, Check::Crc));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
    QVERIFY(rig.log().errorCodes.isEmpty());
}

// Noise in place of an answer uses up the same allowance as a NAK: with a limit of 3, the third
// "x" ends the transfer, and only the first two are reported.
void TestXModemSender::noiseUpToMaxErrorsCancels() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(300)));
    rig.engine().SetMaxErrors(3);
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The file holds pattern(300), so this relies on a shorter pattern being the start of a
        // longer one.
        QCOMPARE(rig.read(132), block(1, pattern(128), 128, Check::Sum));
        rig.send("x");
    }
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::TooManyErrors));
    QCOMPARE(rig.log().errorCodes, (QList<int>{xmodem::LineNoise, xmodem::LineNoise}));
}

void TestXModemSender::silenceAfterTheEndSendsItAgain() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(10)));
    rig.engine().SetTimeout(400);
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    QCOMPARE(rig.read(132).size(), 132);
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    // Nothing is sent after the first EOT, so the second can only come from the 400 ms time-out;
    // the longer wait leaves room for it.
    QCOMPARE(rig.read(1, 5000), QByteArray(1, EOT)); // its answer was lost
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(rig.log().errorCodes, QList<int>{xmodem::TimedOut});
}

void TestXModemSender::bytesOtherThanAStartRequest_data() {
    QTest::addColumn<int>("maxErrors");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("reports");
    // Two limits apply while the sender waits for a start request. At 10 errors allowed the tenth
    // bad byte reaches MaxErrors first, so it is not reported and the code is TooManyErrors. At 20
    // the ten tries run out first, so all ten are reported and the code is ProtocolError.
    QTest::newRow("default MaxErrors: the tenth error ends it") << 10 << int(xmodem::TooManyErrors) << 9;
    QTest::newRow("MaxErrors above 10: ten tries end it") << 20 << int(xmodem::ProtocolError) << 10;
}

void TestXModemSender::bytesOtherThanAStartRequest() {
    QFETCH(int, maxErrors);
    QFETCH(int, exitCode);
    QFETCH(int, reports);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(10)));
    rig.engine().SetMaxErrors(maxErrors);
    rig.start(TVaTransferMode::tmUpload, file);
    // CAN is no cancel here, just another unexpected byte.
    rig.send(QByteArray("\x18\x18xyz\x00\x06\x04 !", 10));
    // All ten bytes were sent at once, and each has to count as one try. An ACK, an EOT and a zero
    // byte are among them, and none may start the transfer.
    QCOMPARE(rig.waitForEnd(), exitCode);
    QCOMPARE(rig.log().errorCodes, QList<int>(reports, xmodem::LineNoise));
    // Nothing was read from the line before this, so the pair is all the sender ever sent: no
    // block went out.
    QCOMPARE(rig.readQuiet(), kCanPair); // so that the receiver stops asking
}

void TestXModemSender::repliesOtherThanAckToEndOfFile() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(10)));
    // Above ten, so that the ten tries for the EOT end the transfer and not the error limit.
    rig.engine().SetMaxErrors(20);
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    QCOMPARE(rig.read(132).size(), 132);
    rig.send(QByteArray(1, ACK));
    // CAN is no cancel here; NAK asks for the EOT again and is no error.
    const QByteArray replies("\x18\x15\x15xyz\x00\x04 !", 10);
    // Every reply is answered by one more EOT until the tenth ends the transfer. The two NAKs use
    // up tries like the rest but are not reported, which leaves 10 - 2 = 8 errors.
    for (const char reply : replies) {
        QCOMPARE(rig.read(1), QByteArray(1, EOT));
        rig.send(QByteArray(1, reply));
    }
    QCOMPARE(rig.waitForEnd(), int(xmodem::ProtocolError));
    QCOMPARE(rig.log().errorCodes, QList<int>(8, xmodem::LineNoise));
    QCOMPARE(rig.readQuiet(), kCanPair);
}

void TestXModemSender::cancelPairAnswersTheEnd_data() {
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("the pair in one piece") << 0;
    // A relay or a loaded line may hand the two over apart.
    QTest::newRow("the pair in two pieces") << 200;
}

// A streaming receiver that lost a block cancels while the sender waits for the end's ACK.
void TestXModemSender::cancelPairAnswersTheEnd() {
    QFETCH(int, pauseMs);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(10)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("G");
    // Ten bytes make one padded 1K block, and in streaming mode the EOT follows it without an ACK,
    // so block and EOT are read together.
    QCOMPARE(rig.read(1029 + 1).right(1), QByteArray(1, EOT));
    if (pauseMs == 0) {
        rig.send(kCanPair);
    } else {
        rig.send(QByteArray(1, CAN));
        // The sender has to hold on to the first CAN over this pause, and neither end the wait nor
        // forget it before the second arrives.
        QTest::qWait(pauseMs);
        rig.send(QByteArray(1, CAN));
    }
    QCOMPARE(rig.waitForEnd(), int(xmodem::PeerCancelled));
    // Had the first CAN been taken for noise before its partner came, it would be listed here.
    QCOMPARE(rig.log().errorCodes, QList<int>{});
}

void TestXModemSender::fileThatShrinksEndsWhereItNowEnds() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(3 * 128)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    QCOMPARE(rig.read(132), block(1, pattern(128), 128, Check::Sum));
    // Cut while the sender waits for the first block's answer.
    QVERIFY(QFile::resize(file, 64));
    rig.send(QByteArray(1, ACK));
    // Block 2 would start at byte 128, beyond the new end at 64, so the sender finishes normally
    // after one block. One that worked from data read earlier would send blocks 2 and 3 here.
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
}

void TestXModemSender::peerThatStopsReadingFails_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("streaming") << QByteArray("G");
    // One block is no queue's worth, so the line must stall inside the exchange: NAKs keep
    // asking for blocks that can no longer leave (128-byte ones, after the first two).
    QTest::newRow("1K, asked again and again") << QByteArray(20000, 'C');
}

// The port's queue stays full once the peer stops reading: the transfer fails with its own
// code and a CAN pair queued ahead of the rest, never a success with the tail lost.
void TestXModemSender::peerThatStopsReadingFails() {
    QFETCH(QByteArray, request);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    // Far more than the port can queue, so that a stream must stall long before its end.
    QVERIFY(testsupport::writeFile(file, pattern(8 * 1024 * 1024)));
    // With 0 the error count must set no limit, or the thousands of NAKs would end the transfer as
    // TooManyErrors before the line is full.
    rig.engine().SetMaxErrors(0);
    rig.start(TVaTransferMode::tmUpload, file);
    // The second row opens with a single "C" to get 1K blocks with a CRC, then turns its 20000
    // bytes into NAKs. Each one asks for block 1 again; at 133 bytes a copy that comes to about
    // 2.6 million bytes that nobody reads.
    if (request.size() > 1) {
        rig.send("C");
        request.replace('C', NAK);
    }
    rig.send(request);
    // Nothing may be read before this returns, since draining the line would let the blocks move
    // again. The long wait covers the time the sender needs to give up.
    QCOMPARE(rig.waitForEnd(60000), int(xmodem::PortWouldNotTake));
    // Blocks that did leave are read first, so only the last two bytes are compared.
    QCOMPARE(rig.readQuiet(1000).right(2), QByteArray("\x18\x18", 2));
}

void TestXModemSender::errorsCountPerBlock() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(3 * 128)));
    // Each block is refused twice, one short of the limit. That makes six errors in all, so the
    // transfer can only succeed if the count starts again at 1 after every ACK.
    rig.engine().SetMaxErrors(3);
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    for (int number = 1; number <= 3; ++number) {
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(rig.read(132).size(), 132);
            rig.send(QByteArray(1, NAK));
        }
        QCOMPARE(rig.read(132).size(), 132);
        rig.send(QByteArray(1, ACK));
    }
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(rig.log().errorCounts, (QList<int>{1, 2, 1, 2, 1, 2}));
}

void TestXModemSender::streamingEndsOnCancelSeenBetweenBlocks() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(kLongStreamBlocks * 1024)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("G");
    // The whole first block is read before the cancel goes out, so that it meets a running stream
    // and not the wait for a start request.
    QCOMPARE(rig.read(1029).size(), 1029);
    rig.send(QByteArray(1, CAN));
    // What is on its way still arrives, as on a real line: a sender stuck behind a full queue
    // would end for that instead.
    const QString fault = earlyStopFault(rig);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestXModemSender::streamingSeesCancelBehindOtherBytes() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(kLongStreamBlocks * 1024)));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("G");
    QCOMPARE(rig.read(1029).size(), 1029);
    // A stray byte lies ahead of the pair, so a sender that looked only at the first waiting byte
    // would miss the cancel and stream on to the end.
    rig.send(QByteArray("x\x18\x18", 3));
    // What is on its way still arrives, as on a real line: a sender stuck behind a full queue
    // would end for that instead.
    const QString fault = earlyStopFault(rig);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestXModemSender::abortSendsTheCancelPair_data() {
    QTest::addColumn<bool>("afterRequest");
    QTest::newRow("waiting for the start request") << false;
    QTest::newRow("waiting for the reply to a block") << true;
}

void TestXModemSender::abortSendsTheCancelPair() {
    QFETCH(bool, afterRequest);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(5000)));
    rig.start(TVaTransferMode::tmUpload, file);
    if (afterRequest) {
        rig.send("C");
        QCOMPARE(rig.read(1029).size(), 1029);
    } else {
        // While it waits for a request the sender puts nothing on the line, so the file event is
        // the sign that the transfer is under way. In the other row the arrival of the first block
        // serves for that.
        QTRY_COMPARE(rig.log().fileInfos.size(), 1);
    }
    rig.engine().AbortTransfer();
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::Aborted));
}

// The pair must come without any start request, as soon as opening fails, so that a waiting
// receiver is not left asking. No file event may announce a file that was not opened.
void TestXModemSender::missingFileCancels() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.start(TVaTransferMode::tmUpload, rig.path(QStringLiteral("missing.bin")));
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::CannotOpenFile));
    QVERIFY(rig.log().fileInfos.isEmpty());
}

void TestXModemSender::fileThatCannotBeWrittenIsSent_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("read-only file") << false;
    // A running program cannot be opened for writing, not even by root: this test itself.
    QTest::newRow("a running program") << true;
}

void TestXModemSender::fileThatCannotBeWrittenIsSent() {
    QFETCH(bool, running);
    EngineRig rig;
    QVERIFY(rig.isReady());
    QString file = QCoreApplication::applicationFilePath();
    if (running) {
        QFile probe(file);
        // Checks the row's own premise: if the program could be opened for writing here, sending
        // it would prove nothing.
        QVERIFY(!probe.open(QIODevice::ReadWrite));
    } else {
        file = rig.path(QStringLiteral("read-only.bin"));
        QVERIFY(testsupport::writeFile(file, pattern(5000)));
        // These bits do not hold back root, so in a run as root only the other row has a file that
        // refuses writing.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QByteArray body = padded(testsupport::readFile(file), 1024);

    rig.start(TVaTransferMode::tmUpload, file);
    rig.send("G"); // streamed, so that a large program goes quickly
    // Each 1024 bytes of padded data take 1029 on the line, and the EOT adds one: 5000 bytes are
    // padded to 5120, so 5 * 1029 + 1 = 5146. The size is compared first, so that a stream cut
    // short shows as that and not as a wrong block.
    const QByteArray stream = rig.read(body.size() / 1024 * 1029 + 1);
    QCOMPARE(stream.size(), body.size() / 1024 * 1029 + 1);
    // The division comes first and gives the block's index, which then finds its frame: at = 2048
    // gives index 2, offset 2058 and block number 3.
    for (qsizetype at = 0; at < body.size(); at += 1024)
        QVERIFY(stream.mid(at / 1024 * 1029, 1029) == block(int(at / 1024 + 1), body.mid(at, 1024), 1024, Check::Crc));
    QCOMPARE(stream.right(1), QByteArray(1, EOT));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.waitForEnd(), 0);
}

// Runs with a QCoreApplication and needs no display. The application object is also what
// applicationFilePath() above depends on.
QTEST_GUILESS_MAIN(TestXModemSender)
#include "test_xmodem_sender.moc"
