// The receiving side against a scripted sender over a pseudo-terminal: the start request
// and its repeats, blocks of both sizes, check values and retries, a block in pieces, block numbers (the
// repeat of a block whose ACK was lost included), the end of file, cancels, abort, and the
// file names.

#include <QDir>
#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// These are the single bytes that the scripted sender puts on the line or expects back. CAN is
// sent alone in one test, while the engine's own cancel is expected as two of them, kCanPair.
constexpr char NAK = 0x15, ACK = 0x06, CAN = 0x18, EOT = 0x04;
const QByteArray kAck(1, ACK);
const QByteArray kCanPair("\x18\x18", 2);

// NAK asks for blocks with a checksum, 'C' for blocks with a CRC, and 'G' for CRC blocks sent
// without waiting for an ACK. Any protocol other than the first two gets 'G'.
char requestOf(TVaXProtocol protocol) {
    return protocol == TVaXProtocol::XModem ? NAK : protocol == TVaXProtocol::XModem1K ? 'C' : 'G';
}
// Follows requestOf: the block check must be the one the start request asked for.
// silenceRepeatsTheStartRequest does not use it, because there XModem1K falls back to the
// checksum.
Check checkOf(TVaXProtocol protocol) { return protocol == TVaXProtocol::XModem ? Check::Sum : Check::Crc; }

// Takes the frame by value, so the caller keeps the good one to send as the retry. The last byte
// belongs to the check value, and XOR with a nonzero constant always changes it (0x00 becomes
// 0x5A), so header, numbers and data stay valid and only the check fails. The frame must not be
// empty.
QByteArray corrupted(QByteArray frame) {
    frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
    return frame;
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", or once if
// there is none. Every run builds its own EngineRig, so no state passes from one test to the next.
class TestXModemReceiver : public QObject {
    Q_OBJECT

private slots:
    void endOfFileRightAfterTheRequest_data();
    void endOfFileRightAfterTheRequest();
    void takesBothBlockSizesAndWritesThemWhole_data();
    void takesBothBlockSizesAndWritesThemWhole();
    void wrongCheckValueIsRejectedAndRetried_data();
    void wrongCheckValueIsRejectedAndRetried();
    void rejectionsUpToMaxErrorsCancel();
    void damagedBlockIsAskedForAfterTheLineFallsQuiet_data();
    void damagedBlockIsAskedForAfterTheLineFallsQuiet();
    void blockInPiecesIsOneBlock_data();
    void blockInPiecesIsOneBlock();
    void errorsCountPerBlock();
    void endOfFileCountsOnceRepeated();
    void loneEndOfFileFollowedBySilenceEnds();
    void cancelWhereABlockBeginsEnds();
    void noiseWhereABlockBeginsIsAskedForAgain_data();
    void noiseWhereABlockBeginsIsAskedForAgain();
    void silenceRepeatsTheStartRequest_data();
    void silenceRepeatsTheStartRequest();
    void silenceAfterABlockAsksWithNak();
    void streamingSenderThatWaitsIsAcknowledged();
    void repeatOfTheLastBlockIsAcknowledgedAgain();
    void unexpectedBlockNumberCancels_data();
    void unexpectedBlockNumberCancels();
    void streamingDamagedBlockCancels_data();
    void streamingDamagedBlockCancels();
    void streamingSenderThatWaitsRepeatsADamagedBlock();
    void receivesUnderAFreeName_data();
    void receivesUnderAFreeName();
    void fileThatCannotBeCreatedCancels();
    void abortSendsTheCancelPair();
};

namespace {
// A receiving engine on the rig that has sent its start request, once.
bool startReceiving(EngineRig &rig, const QString &file, TVaXProtocol protocol) {
    // Failure is returned rather than checked with QVERIFY, which leaves a function by a plain
    // return and so does not fit one that returns bool. Callers wrap the call in QVERIFY.
    if (!rig.isReady())
        return false;
    rig.start(TVaTransferMode::tmDownload, file, protocol);
    // Reading the request takes it off the line, so the next read in a test sees only the engine's
    // answer to what the test sent. Tests that change the timeout, buffer size or error limit do
    // so before this call.
    return rig.read(1) == QByteArray(1, requestOf(protocol));
}
} // namespace

void TestXModemReceiver::endOfFileRightAfterTheRequest_data() {
    QTest::addColumn<TVaXProtocol>("protocol");
    QTest::newRow("XModem asks with NAK") << TVaXProtocol::XModem;
    QTest::newRow("XModem1K asks with C") << TVaXProtocol::XModem1K;
    QTest::newRow("XModemG asks with G") << TVaXProtocol::XModemG;
}

// A transfer without any block is a success: the end comes straight after the request, and the
// result is an empty file.
void TestXModemReceiver::endOfFileRightAfterTheRequest() {
    QFETCH(TVaXProtocol, protocol);
    EngineRig rig;
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(startReceiving(rig, file, protocol));
    QCOMPARE(rig.readQuiet(), QByteArray()); // asked again only once its wait is over
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    // An empty array alone would not show that the file was created, so its existence is checked
    // separately.
    bool exists = false;
    QCOMPARE(testsupport::readFile(file, &exists), QByteArray());
    QVERIFY(exists);
    // The file is announced once with its full path. The number beside it is 0 in
    // receivesUnderAFreeName too, where a block does arrive, so it is not a count of received
    // bytes.
    QCOMPARE(rig.log().fileInfos, (QList<QPair<QString, int>>{{file, 0}}));
}

void TestXModemReceiver::takesBothBlockSizesAndWritesThemWhole_data() {
    // Reuses the three protocol rows; the column must keep the name "protocol", which QFETCH looks
    // up.
    endOfFileRightAfterTheRequest_data();
}

// Mixes long and short blocks in one transfer, so the receiver has to take the size from each
// block's header and not from the protocol or the first block.
void TestXModemReceiver::takesBothBlockSizesAndWritesThemWhole() {
    QFETCH(TVaXProtocol, protocol);
    EngineRig rig;
    const QString file = rig.path(QStringLiteral("in.bin"));
    const QList<int> sizes{1024, 128, 1024, 128};
    QVERIFY(startReceiving(rig, file, protocol));
    QByteArray expected;
    // n is the block number, which starts at 1, so the matching size is sizes[n - 1].
    for (int n = 1; n <= sizes.size(); ++n) {
        // A short last piece, padded as lrzsz pads.
        const QByteArray data = pattern(n == sizes.size() ? 100 : sizes[n - 1], n);
        const QByteArray frame = block(n, data, sizes[n - 1], checkOf(protocol), '\x1a');
        // Skips header, number and complement and keeps the whole data field, padding included:
        // XMODEM blocks carry no data length, so the receiver writes the last block as 100 pattern
        // bytes followed by 28 bytes of 0x1A.
        expected += frame.mid(3, sizes[n - 1]);
        rig.send(frame);
        // A streaming receiver acknowledges no block here, so waiting for an ACK would fail the
        // XModemG row.
        if (protocol != TVaXProtocol::XModemG)
            QCOMPARE(rig.read(1), kAck);
    }
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), expected);
    // Running totals of the bytes after each block: 1024, then 1024 + 128 = 1152, then 1152 + 1024
    // = 2176, then 2176 + 128 = 2304. The lambda's n counts from 1 as well.
    const QList<int> counts{1024, 1152, 2176, 2304};
    const QString fault = packetEventsFault(rig.log().packets, int(counts.size()), [&](int n) { return counts[n - 1]; });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(rig.log().errorCodes.isEmpty());
}

void TestXModemReceiver::wrongCheckValueIsRejectedAndRetried_data() {
    // XModemG has no row because it answers damage differently, depending on whether the sender
    // has shown that it waits; the streaming tests cover that.
    QTest::addColumn<TVaXProtocol>("protocol");
    QTest::newRow("checksum") << TVaXProtocol::XModem;
    QTest::newRow("CRC") << TVaXProtocol::XModem1K;
}

void TestXModemReceiver::wrongCheckValueIsRejectedAndRetried() {
    QFETCH(TVaXProtocol, protocol);
    EngineRig rig;
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(startReceiving(rig, file, protocol));
    const QByteArray frame = block(1, pattern(128), 128, checkOf(protocol));
    rig.send(corrupted(frame));
    QCOMPARE(rig.read(1), QByteArray(1, NAK));
    rig.send(frame);
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    // One copy in the file and one packet event show that the rejected block was neither written
    // nor counted; the rejection appears only among the error codes.
    QCOMPARE(testsupport::readFile(file), pattern(128));
    QCOMPARE(rig.log().errorCodes, QList<int>{xmodem::BlockRejected});
    QCOMPARE(rig.log().packets, (QList<QPair<int, int>>{{1, 128}}));
}

// Leaves the error limit at the engine's default and sends the same damaged block until the engine
// gives up.
void TestXModemReceiver::rejectionsUpToMaxErrorsCancel() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("in.bin")), TVaXProtocol::XModem1K);
    QCOMPARE(rig.read(1), QByteArray("C"));
    const QByteArray bad = corrupted(block(1, pattern(1024), 1024, Check::Crc));
    // Nine rejections are each answered with NAK. The tenth, sent after the loop, brings the
    // cancel pair instead.
    for (int i = 1; i < 10; ++i) {
        rig.send(bad);
        QCOMPARE(rig.read(1), QByteArray(1, NAK));
    }
    rig.send(bad);
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::TooManyErrors));
    // The tenth rejection is reported only through the end code TooManyErrors, so the error events
    // stop at a count of 9.
    QCOMPARE(rig.log().errorCodes, QList<int>(9, xmodem::BlockRejected));
    QCOMPARE(rig.log().errorCounts, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void TestXModemReceiver::damagedBlockIsAskedForAfterTheLineFallsQuiet_data() {
    // "at" and "damage" together choose the kind of damage: an empty "damage" removes the byte at
    // that offset, one byte at an offset below 3 replaces it, and anything else doubles the byte
    // already there. "rejections" tells whether the receiver gets enough bytes to judge the block
    // (1) or runs into silence (0).
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<int>("rejections");
    // Offsets into a 128-byte checksum block: 0 header, 1 number, 2 complement, 3.. data.
    QTest::newRow("complement does not match the number") << 2 << QByteArray("\x33") << 1;
    QTest::newRow("number does not match the complement") << 1 << QByteArray("\x07") << 1;
    // The byte given here is never sent; at offset 40 it only selects doubling. Its explicit
    // length matters, since "\x00" without one would make an empty array and select removal. The
    // 133-byte frame leaves one byte over after the 132 of a full block, and that byte must not be
    // taken for the start of the resent one.
    QTest::newRow("a data byte twice") << 40 << QByteArray("\x00", 1) << 1;
    // With 131 of 132 bytes the block never completes, so the receiver can only notice through its
    // time-out.
    QTest::newRow("a data byte lost: the line falls silent") << 40 << QByteArray() << 0;
    // The number byte of block 4 read as a header would look like EOT.
    QTest::newRow("lost byte, then a resend read out of step") << 3 << QByteArray() << 0;
}

// A rejected block is asked for again with NAK once the line has been quiet, so that the
// resent block is read from its start, whatever was left of the damaged one.
void TestXModemReceiver::damagedBlockIsAskedForAfterTheLineFallsQuiet() {
    QFETCH(int, at);
    QFETCH(QByteArray, damage);
    QFETCH(int, rejections);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    // A short time-out keeps the rows with a lost byte quick, as the engine has to sit out the
    // silence there before it asks again.
    rig.engine().SetTimeout(300);
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem));
    QByteArray expected;
    // Three good blocks come first so that the damaged one is number 4, whose number byte equals
    // EOT.
    for (int number = 1; number <= 3; ++number) {
        rig.send(block(number, pattern(128, number), 128, Check::Sum));
        QCOMPARE(rig.read(1), kAck);
        expected += pattern(128, number);
    }
    const QByteArray good = block(4, pattern(128, 4), 128, Check::Sum);
    QByteArray bad = good;
    if (damage.isEmpty())
        bad.remove(at, 1);
    else if (damage.size() == 1 && at < 3)
        bad[at] = damage[0];
    else
        bad.insert(at, good[at]);
    rig.send(bad);
    // The wait is generous because the NAK comes only after the line has been quiet or the
    // time-out has run.
    QCOMPARE(rig.read(1, 10000), QByteArray(1, NAK));
    rig.send(good);
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), expected + pattern(128, 4));
    // Exactly one error is expected in either case. A second one would mean that the resent block
    // was read out of step.
    const QList<int> errors = rejections ? QList<int>{xmodem::BlockRejected} : QList<int>{xmodem::TimedOut};
    QCOMPARE(rig.log().errorCodes, errors);
}

void TestXModemReceiver::blockInPiecesIsOneBlock_data() {
    // "pauseMs" is the wait after each piece, to be read against "timeoutMs".
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("pauseMs");
    // The silence that counts as a time-out is measured from the last byte that came, not
    // from the block's first.
    QTest::newRow("slow pieces are no time-out") << 4096 << 1000 << 300;
    // The bytes of a block are taken as they come, so they need no room for the whole block.
    QTest::newRow("a receive buffer smaller than the block") << 256 << 60000 << 50;
}

// Sends one block in separate writes and expects a single ACK, with no error reported for the
// gaps.
void TestXModemReceiver::blockInPiecesIsOneBlock() {
    QFETCH(int, bufferSize);
    QFETCH(int, timeoutMs);
    QFETCH(int, pauseMs);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.engine().SetTimeout(timeoutMs);
    rig.engine().SetBufferSize(bufferSize);
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem1K));
    const QByteArray frame = block(1, pattern(1024), 1024, Check::Crc);
    // The frame has 3 + 1024 + 2 = 1029 bytes, so it goes out as five pieces of 200 and one of 29.
    // In the first row five pauses of 300 ms lie between the first and the last piece, 1500 ms in
    // all and longer than the 1000 ms time-out, though no single gap is.
    for (qsizetype at = 0; at < frame.size(); at += 200) {
        rig.send(frame.mid(at, 200));
        QTest::qWait(pauseMs);
    }
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024));
    QCOMPARE(rig.log().errorCodes, QList<int>{});
}

void TestXModemReceiver::errorsCountPerBlock() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    // With a limit of 3, two rejections per block stay below it, but the six of the whole transfer
    // would not. The transfer can only succeed if an accepted block sets the count back.
    rig.engine().SetMaxErrors(3);
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem1K));
    for (int number = 1; number <= 3; ++number) {
        const QByteArray good = block(number, pattern(1024, number), 1024, Check::Crc);
        for (int i = 0; i < 2; ++i) {
            rig.send(corrupted(good));
            QCOMPARE(rig.read(1), QByteArray(1, NAK));
        }
        rig.send(good);
        QCOMPARE(rig.read(1), kAck);
    }
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    // The count starts again at 1 for every new block.
    QCOMPARE(rig.log().errorCounts, (QList<int>{1, 2, 1, 2, 1, 2}));
}

void TestXModemReceiver::endOfFileCountsOnceRepeated() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem1K));
    rig.send(block(1, pattern(1024, 1), 1024, Check::Crc));
    QCOMPARE(rig.read(1), kAck);
    // A lone EOT (a damaged byte, say) is refused; the blocks go on after it.
    rig.send(QByteArray(1, EOT));
    // The first EOT is answered with NAK and ends nothing, so the receiver must still take block 2
    // as the next one.
    QCOMPARE(rig.read(1), QByteArray(1, NAK));
    rig.send(block(2, pattern(1024, 2), 1024, Check::Crc));
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024, 1) + pattern(1024, 2));
    // Refusing a lone EOT is part of the normal end and is not reported as an error.
    QCOMPARE(rig.log().errorCodes, QList<int>{});
}

// A sender that took an earlier answer for the end's sends EOT once only.
void TestXModemReceiver::loneEndOfFileFollowedBySilenceEnds() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.engine().SetTimeout(600);
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem1K));
    rig.send(block(1, pattern(1024, 1), 1024, Check::Crc));
    QCOMPARE(rig.read(1), kAck);
    rig.send(QByteArray(1, EOT));
    // The NAK answers the EOT. Nothing more is sent, so the ACK behind it comes from the silence,
    // which is taken as the end once an EOT has been seen.
    QCOMPARE(rig.read(2, 5000), QByteArray("\x15\x06", 2));
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024, 1));
    // That silence is not reported as TimedOut, unlike silence where a block is awaited.
    QCOMPARE(rig.log().errorCodes, QList<int>{});
}

// A single CAN in place of a block header is enough to end the transfer with PeerCancelled.
void TestXModemReceiver::cancelWhereABlockBeginsEnds() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("in.bin")), TVaXProtocol::XModem1K);
    QCOMPARE(rig.read(1), QByteArray("C"));
    rig.send(QByteArray(1, CAN));
    QCOMPARE(rig.waitForEnd(), int(xmodem::PeerCancelled));
    QCOMPARE(rig.readQuiet(), QByteArray()); // no CAN pair back
}

void TestXModemReceiver::noiseWhereABlockBeginsIsAskedForAgain_data() {
    QTest::addColumn<QByteArray>("noise");
    QTest::addColumn<bool>("afterABlock");
    // Makes six rows, three kinds of noise at two places. addRow is used because the row names are
    // put together with a format string.
    for (const bool after : {false, true}) {
        const char *when = after ? "after a block: NAK" : "before the first block: the start request";
        QTest::addRow("a letter, %s", when) << QByteArray("x") << after;
        QTest::addRow("a zero byte, %s", when) << QByteArray(1, '\0') << after;
        QTest::addRow("ACK, %s", when) << kAck << after;
    }
}

void TestXModemReceiver::noiseWhereABlockBeginsIsAskedForAgain() {
    QFETCH(QByteArray, noise);
    QFETCH(bool, afterABlock);
    EngineRig rig;
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem1K));
    QByteArray expected;
    // The noise goes out just before the last block: before block 1 when there is only one, or
    // between blocks 1 and 2. That decides the answer, since the receiver repeats its start
    // request until a block has come and sends NAK afterwards.
    const int blocks = afterABlock ? 2 : 1;
    for (int number = 1; number <= blocks; ++number) {
        if (number == blocks) {
            rig.send(noise);
            QCOMPARE(rig.read(1), afterABlock ? QByteArray(1, NAK) : QByteArray("C"));
        }
        rig.send(block(number, pattern(1024, number), 1024, Check::Crc));
        QCOMPARE(rig.read(1), kAck);
        expected += pattern(1024, number);
    }
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), expected);
    // One stray byte costs one LineNoise error, and the block sent after it is read normally.
    QCOMPARE(rig.log().errorCodes, QList<int>{xmodem::LineNoise});
}

void TestXModemReceiver::silenceRepeatsTheStartRequest_data() {
    QTest::addColumn<TVaXProtocol>("protocol");
    // "requests" lists all four requests, the first one included; "check" is what the sender uses
    // after the last of them.
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<Check>("check");
    QTest::newRow("NAK") << TVaXProtocol::XModem << QByteArray(4, NAK) << Check::Sum;
    // A sender that knows only the checksum never answers "C".
    QTest::newRow("C, then NAK after three") << TVaXProtocol::XModem1K << QByteArray("CCC\x15", 4) << Check::Sum;
    QTest::newRow("G") << TVaXProtocol::XModemG << QByteArray("GGGG") << Check::Crc;
}

void TestXModemReceiver::silenceRepeatsTheStartRequest() {
    QFETCH(TVaXProtocol, protocol);
    QFETCH(QByteArray, requests);
    QFETCH(Check, check);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.engine().SetTimeout(600);
    // Starts the engine directly, because startReceiving would take the first request off the line
    // and leave only three of the four expected.
    rig.start(TVaTransferMode::tmDownload, file, protocol);
    QCOMPARE(rig.read(requests.size(), 5000), requests);
    rig.send(block(1, pattern(128), 128, check));
    if (protocol != TVaXProtocol::XModemG)
        QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(128));
    // Four requests mean three waits that ran out. A further one may run out before the block
    // arrives, so the number is only a lower bound, and the next line builds a list of the same
    // length to check that every code is the same.
    QVERIFY(rig.log().errorCodes.size() >= 3);
    QCOMPARE(rig.log().errorCodes, QList<int>(rig.log().errorCodes.size(), -1));
}

// The sender waits for an ACK that was lost: the receiver's NAK brings the block again.
void TestXModemReceiver::silenceAfterABlockAsksWithNak() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.engine().SetTimeout(600);
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModem1K));
    const QByteArray first = block(1, pattern(1024, 1), 1024, Check::Crc);
    rig.send(first);
    QCOMPARE(rig.read(1), kAck);
    // The test stays silent here, so this NAK can only come from the time-out.
    QCOMPARE(rig.read(1, 5000), QByteArray(1, NAK));
    // The block was already accepted, so its repeat is acknowledged but not written again;
    // otherwise the file would hold block 1 twice.
    rig.send(first);
    QCOMPARE(rig.read(1), kAck);
    rig.send(block(2, pattern(1024, 2), 1024, Check::Crc));
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024, 1) + pattern(1024, 2));
    QCOMPARE(rig.log().errorCodes, QList<int>{xmodem::TimedOut});
}

// Asked with "G", a sender that waits after each block (lrzsz's sx -k does) gets a NAK when
// it falls silent; its repeat shows that it waits, and every block is acknowledged from then
// on, a damaged one asked for again.
void TestXModemReceiver::streamingSenderThatWaitsIsAcknowledged() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.engine().SetTimeout(600);
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModemG));
    const QByteArray first = block(1, pattern(1024, 1), 1024, Check::Crc);
    rig.send(first);
    // The first answer to a good block is the NAK after the silence, since a streaming receiver
    // sends no ACK.
    QCOMPARE(rig.read(1, 5000), QByteArray(1, NAK));
    rig.send(first);
    QCOMPARE(rig.read(1), kAck);
    const QByteArray second = block(2, pattern(1024, 2), 1024, Check::Crc);
    // Now that the sender is known to wait, damage is answered with NAK. In a stream already seen
    // to run back to back, it would cancel the transfer.
    rig.send(corrupted(second));
    QCOMPARE(rig.read(1), QByteArray(1, NAK));
    rig.send(second);
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024, 1) + pattern(1024, 2));
    // In order: the silence after the first block, its repeat, and the damaged second block.
    // SenderWaits is reported like an error but does not stop the transfer.
    QCOMPARE(rig.log().errorCodes, (QList<int>{xmodem::TimedOut, xmodem::SenderWaits, xmodem::BlockRejected}));
}

void TestXModemReceiver::repeatOfTheLastBlockIsAcknowledgedAgain() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.start(TVaTransferMode::tmDownload, file, TVaXProtocol::XModem1K);
    QCOMPARE(rig.read(1), QByteArray("C"));
    const QByteArray first = block(1, pattern(1024, 1), 1024, Check::Crc);
    const QByteArray second = block(2, pattern(1024, 2), 1024, Check::Crc);
    rig.send(first);
    QCOMPARE(rig.read(1), kAck);
    rig.send(first); // as if that ACK had been lost
    QCOMPARE(rig.read(1), kAck);
    rig.send(second);
    QCOMPARE(rig.read(1), kAck);
    rig.send(second);
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024, 1) + pattern(1024, 2));
    // Each block is counted once, with running totals of 1024 and 2048; the repeats add no event.
    QCOMPARE(rig.log().packets, (QList<QPair<int, int>>{{1, 1024}, {2, 2048}}));
}

void TestXModemReceiver::unexpectedBlockNumberCancels_data() {
    QTest::addColumn<TVaXProtocol>("protocol");
    QTest::addColumn<int>("number");
    // Block 2 is due after block 1, so 3 leaves a gap.
    QTest::newRow("a block skipped") << TVaXProtocol::XModem1K << 3;
    // Only the number of the last accepted block counts as a repeat. After block 1 that is 1, so 0
    // is out of sequence.
    QTest::newRow("two blocks back") << TVaXProtocol::XModem1K << 0;
    // Unlike in streamingSenderThatWaitsIsAcknowledged, no NAK asked for this repeat, so it does
    // not show a sender that waits.
    QTest::newRow("streaming: a repeat is out of sequence too") << TVaXProtocol::XModemG << 1;
}

void TestXModemReceiver::unexpectedBlockNumberCancels() {
    QFETCH(TVaXProtocol, protocol);
    QFETCH(int, number);
    EngineRig rig;
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(startReceiving(rig, file, protocol));
    rig.send(block(1, pattern(1024), 1024, Check::Crc));
    if (protocol != TVaXProtocol::XModemG)
        QCOMPARE(rig.read(1), kAck);
    rig.send(block(number, pattern(1024, 7), 1024, Check::Crc));
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::ProtocolError));
    // The cancelled transfer leaves its file behind with the one accepted block; nothing of the
    // unexpected one is written.
    QCOMPARE(testsupport::readFile(file), pattern(1024));
}

void TestXModemReceiver::streamingDamagedBlockCancels_data() {
    // "damaged" is the number of the bad block, and "after" is what the sender sends once it has
    // been asked again. An empty "after" means that no NAK is expected.
    QTest::addColumn<int>("damaged");
    QTest::addColumn<QByteArray>("after");
    // Once blocks came back to back the sender streams, and never repeats a block.
    QTest::newRow("behind two blocks") << 3 << QByteArray();
    // Before that it may be one that waits, so the block is asked for again; a stream that
    // goes on to its end instead has a hole.
    QTest::newRow("the first, then the end") << 1 << QByteArray("\x04\x04", 2);
}

void TestXModemReceiver::streamingDamagedBlockCancels() {
    QFETCH(int, damaged);
    QFETCH(QByteArray, after);
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("in.bin")), TVaXProtocol::XModemG);
    QCOMPARE(rig.read(1), QByteArray("G"));
    QByteArray stream;
    for (int number = 1; number < damaged; ++number)
        stream += block(number, pattern(1024, number), 1024, Check::Crc);
    // Everything goes out in one write, so the blocks arrive back to back. For damaged = 3 that is
    // blocks 1 and 2, the bad 3 and a good 4; for damaged = 1 it is the bad 1 and a good 2.
    rig.send(stream + corrupted(block(damaged, pattern(1024, damaged), 1024, Check::Crc)) +
             block(damaged + 1, pattern(1024, damaged + 1), 1024, Check::Crc));
    // In the row without "after", a NAK would make the read of the cancel pair below fail, so that
    // row also proves that the block is not asked for again.
    if (!after.isEmpty()) {
        QCOMPARE(rig.read(1), QByteArray(1, NAK));
        rig.send(after);
    }
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::ProtocolError));
    QCOMPARE(rig.log().errorCodes, QList<int>{xmodem::BlockRejected});
}

// Asked with "G", a sender that waits brings a damaged first block again when asked, and is
// acknowledged from then on.
void TestXModemReceiver::streamingSenderThatWaitsRepeatsADamagedBlock() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(startReceiving(rig, file, TVaXProtocol::XModemG));
    const QByteArray first = block(1, pattern(1024, 1), 1024, Check::Crc);
    rig.send(corrupted(first));
    QCOMPARE(rig.read(1), QByteArray(1, NAK));
    rig.send(first);
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    QCOMPARE(testsupport::readFile(file), pattern(1024, 1));
    // The repeat reports SenderWaits here too, but as block 1 had not been accepted before, this
    // time its data is written.
    QCOMPARE(rig.log().errorCodes, (QList<int>{xmodem::BlockRejected, xmodem::SenderWaits}));
}

void TestXModemReceiver::receivesUnderAFreeName_data() {
    // "existing" lists the files made before the start, "name" is what the engine is asked for,
    // and "used" is where the data must end up.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("used");
    QTest::newRow("free name") << QStringList{} << "data.bin" << "data.bin";
    QTest::newRow("taken once") << QStringList{"data.bin"} << "data.bin" << "data-1.bin";
    QTest::newRow("taken twice") << QStringList{"data.bin", "data-1.bin"} << "data.bin" << "data-2.bin";
    // The lowest free number is taken, not the one after the highest in use.
    QTest::newRow("a gap is used") << QStringList{"data.bin", "data-2.bin"} << "data.bin" << "data-1.bin";
    QTest::newRow("no extension") << QStringList{"data"} << "data" << "data-1";
    QTest::newRow("only the last dot counts") << QStringList{"a.tar.gz"} << "a.tar.gz" << "a.tar-1.gz";
    // The dot belongs to the folder, so the file has no extension and the number goes at the very
    // end of the path.
    QTest::newRow("dot in the folder") << QStringList{"d.x/data"} << "d.x/data" << "d.x/data-1";
}

void TestXModemReceiver::receivesUnderAFreeName() {
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, used);
    EngineRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(QDir().mkpath(rig.path(QStringLiteral("d.x"))));
    // Each existing file holds its own name as content, so the loop at the end can tell whether
    // any of them was overwritten.
    for (const QString &other : existing)
        QVERIFY(testsupport::writeFile(rig.path(other), other.toUtf8()));
    rig.start(TVaTransferMode::tmDownload, rig.path(name), TVaXProtocol::XModem);
    QCOMPARE(rig.read(1), QByteArray(1, NAK));
    rig.send(block(1, "new", 128, Check::Sum));
    QCOMPARE(rig.read(1), kAck);
    QVERIFY(rig.sendConfirmedEnd());
    QCOMPARE(rig.waitForEnd(), 0);
    // The event gives the name really used, not the one asked for, which is how a caller learns of
    // the change.
    QCOMPARE(rig.log().fileInfos, (QList<QPair<QString, int>>{{rig.path(used), 0}}));
    QCOMPARE(testsupport::readFile(rig.path(used)), padded("new", 128));
    for (const QString &other : existing)
        QCOMPARE(testsupport::readFile(rig.path(other)), other.toUtf8());
}

void TestXModemReceiver::fileThatCannotBeCreatedCancels() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("no/such/folder.bin")), TVaXProtocol::XModem1K);
    // The cancel pair is the first thing on the line, so the file is tried before any start
    // request goes out. For that reason startReceiving cannot be used here.
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::CannotCreateFile));
    QVERIFY(rig.log().fileInfos.isEmpty());
}

void TestXModemReceiver::abortSendsTheCancelPair() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("in.bin")), TVaXProtocol::XModem1K);
    QCOMPARE(rig.read(1), QByteArray("C"));
    // 500 of the 1029 bytes leave the engine in the middle of a block, so the abort has to work
    // while it still waits for the rest.
    rig.send(block(1, pattern(1024), 1024, Check::Crc).left(500));
    // Gives the engine time to take the partial block before the abort; whatever is read here is
    // not checked.
    rig.readQuiet(100);
    rig.engine().AbortTransfer();
    QCOMPARE(rig.read(2), kCanPair);
    QCOMPARE(rig.waitForEnd(), int(xmodem::Aborted));
}

// Supplies a main with a QCoreApplication and no GUI. The moc file has to be included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXModemReceiver)
#include "test_xmodem_receiver.moc"
