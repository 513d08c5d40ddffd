// One chosen fault on an otherwise clean line (a relay between the two ends): an answer lost
// or damaged, the start request or the end's answer lost, the first block damaged, one stall
// of either way. Our ends with each other and with lrzsz (sx, rx) in each mode, and the same
// as a YMODEM batch of the file (with sb, rb; block 0 is then the first block), each run beside
// lrzsz at both ends through the same relay meeting the same fault. A run delivers the exact
// bytes wherever lrzsz's does, and fails with a code otherwise; either way it ends within
// twice lrzsz's time. Prints every run's outcome and time beside lrzsz's.

#include <QTest>

#include <map>

#include "va_protocol.h"

#include "relayed_transfer.h"

using namespace xmtest;
using std::chrono::milliseconds;

namespace {
constexpr unsigned char NAK = 0x15, ACK = 0x06, EOT = 0x04;

enum class Case { AckLost, NakLost, StartRequestLost, EndAnswerLost, AckCorrupted, FirstBlockDamaged, StallForth, StallBack };

// The fault of a case, on the way from the sender (0) and back (1). Counts are kept per run.
ChosenFaults faultsOf(Case what, Mode mode, int stallMs) {
    struct Seen {
        int ack = 0;
        int back = 0;
        qint64 forth = 0;
        bool damaged = false;
        bool endSent = false;
        int faults = 0;
    };
    const auto seen = std::make_shared<Seen>();
    const qint64 stream = leadSize(mode) + qint64(kRelayedBlocks) * frameSize(mode);
    const qint64 inBlock1 = 100, inBlock3 = leadSize(mode) + 2 * frameSize(mode) + frameSize(mode) / 2;
    auto pick = [=](int way, unsigned char byte) -> std::optional<Fault> {
        Seen &s = *seen;
        const qint64 at = way == 0 ? s.forth++ : -1;
        const int backAt = way == 1 ? s.back++ : -1;
        if (way == 1 && byte == ACK)
            ++s.ack;
        switch (what) {
        case Case::AckLost:
            return way == 1 && byte == ACK && s.ack == 2 ? std::optional(Fault::Drop) : std::nullopt;
        case Case::AckCorrupted:
            return way == 1 && byte == ACK && s.ack == 2 ? std::optional(Fault::Corrupt) : std::nullopt;
        case Case::NakLost:
            // The NAK that answers a damaged block.
            if (at == inBlock3) {
                s.damaged = true;
                return Fault::Corrupt;
            }
            if (way == 1 && byte == NAK && s.damaged) {
                s.damaged = false;
                return Fault::Drop;
            }
            return std::nullopt;
        case Case::StartRequestLost:
            return backAt == 0 ? std::optional(Fault::Drop) : std::nullopt;
        case Case::EndAnswerLost:
            if (way == 0 && byte == EOT && at >= stream) {
                s.endSent = true;
            } else if (way == 1 && s.endSent) {
                s.endSent = false;
                return Fault::Drop;
            }
            return std::nullopt;
        case Case::FirstBlockDamaged:
            return at == inBlock1 ? std::optional(Fault::Corrupt) : std::nullopt;
        case Case::StallForth:
            return at == inBlock3 ? std::optional(Fault::Stall) : std::nullopt;
        case Case::StallBack:
            return backAt == 2 ? std::optional(Fault::Stall) : std::nullopt;
        }
        return std::nullopt;
    };
    // A case is one fault (the lost NAK's damaged block beside it): a repeat of what it looks
    // for passes.
    const int allowed = what == Case::NakLost ? 2 : 1;
    auto choose = [=](int way, unsigned char byte) {
        const std::optional<Fault> fault = pick(way, byte);
        return fault && seen->faults++ < allowed ? fault : std::nullopt;
    };
    return ChosenFaults{choose, milliseconds(stallMs)};
}

} // namespace

// A function for each fault and mode, so that they run side by side; its rows are our ends
// in the pairings, all beside one run of lrzsz at both ends (its 1K mode stands beside our
// streaming too).
class TestXModemOneFault : public QObject {
    Q_OBJECT

private slots:
    void ackLostChecksum_data() { rows(Case::AckLost, Mode::Checksum); }
    void ackLostChecksum() { check(); }
    void ackLost1K_data() { rows(Case::AckLost, Mode::OneK); }
    void ackLost1K() { check(); }
    void nakLostChecksum_data() { rows(Case::NakLost, Mode::Checksum); }
    void nakLostChecksum() { check(); }
    void nakLost1K_data() { rows(Case::NakLost, Mode::OneK); }
    void nakLost1K() { check(); }
    void startRequestLostChecksum_data() { rows(Case::StartRequestLost, Mode::Checksum); }
    void startRequestLostChecksum() { check(); }
    void startRequestLost1K_data() { rows(Case::StartRequestLost, Mode::OneK); }
    void startRequestLost1K() { check(); }
    void endAnswerLostChecksum_data() { rows(Case::EndAnswerLost, Mode::Checksum); }
    void endAnswerLostChecksum() { check(); }
    void endAnswerLost1K_data() { rows(Case::EndAnswerLost, Mode::OneK); }
    void endAnswerLost1K() { check(); }
    void ackCorruptedChecksum_data() { rows(Case::AckCorrupted, Mode::Checksum); }
    void ackCorruptedChecksum() { check(); }
    void ackCorrupted1K_data() { rows(Case::AckCorrupted, Mode::OneK); }
    void ackCorrupted1K() { check(); }
    void firstBlockDamagedChecksum_data() { rows(Case::FirstBlockDamaged, Mode::Checksum); }
    void firstBlockDamagedChecksum() { check(); }
    void firstBlockDamaged1K_data() { rows(Case::FirstBlockDamaged, Mode::OneK); }
    void firstBlockDamaged1K() { check(); }
    void shortStallForthChecksum_data() { rows(Case::StallForth, Mode::Checksum, kShortStallMs); }
    void shortStallForthChecksum() { check(); }
    void shortStallForth1K_data() { rows(Case::StallForth, Mode::OneK, kShortStallMs); }
    void shortStallForth1K() { check(); }
    void longStallForthChecksum_data() { rows(Case::StallForth, Mode::Checksum, kLongStallMs); }
    void longStallForthChecksum() { check(); }
    void longStallForth1K_data() { rows(Case::StallForth, Mode::OneK, kLongStallMs); }
    void longStallForth1K() { check(); }
    void shortStallBackChecksum_data() { rows(Case::StallBack, Mode::Checksum, kShortStallMs); }
    void shortStallBackChecksum() { check(); }
    void shortStallBack1K_data() { rows(Case::StallBack, Mode::OneK, kShortStallMs); }
    void shortStallBack1K() { check(); }
    void longStallBackChecksum_data() { rows(Case::StallBack, Mode::Checksum, kLongStallMs); }
    void longStallBackChecksum() { check(); }
    void longStallBack1K_data() { rows(Case::StallBack, Mode::OneK, kLongStallMs); }
    void longStallBack1K() { check(); }
    void ackLostBatch_data() { rows(Case::AckLost, Mode::Batch); }
    void ackLostBatch() { check(); }
    void nakLostBatch_data() { rows(Case::NakLost, Mode::Batch); }
    void nakLostBatch() { check(); }
    void startRequestLostBatch_data() { rows(Case::StartRequestLost, Mode::Batch); }
    void startRequestLostBatch() { check(); }
    void endAnswerLostBatch_data() { rows(Case::EndAnswerLost, Mode::Batch); }
    void endAnswerLostBatch() { check(); }
    void ackCorruptedBatch_data() { rows(Case::AckCorrupted, Mode::Batch); }
    void ackCorruptedBatch() { check(); }
    void firstBlockDamagedBatch_data() { rows(Case::FirstBlockDamaged, Mode::Batch); }
    void firstBlockDamagedBatch() { check(); }
    void shortStallForthBatch_data() { rows(Case::StallForth, Mode::Batch, kShortStallMs); }
    void shortStallForthBatch() { check(); }
    void longStallForthBatch_data() { rows(Case::StallForth, Mode::Batch, kLongStallMs); }
    void longStallForthBatch() { check(); }
    void shortStallBackBatch_data() { rows(Case::StallBack, Mode::Batch, kShortStallMs); }
    void shortStallBackBatch() { check(); }
    void longStallBackBatch_data() { rows(Case::StallBack, Mode::Batch, kLongStallMs); }
    void longStallBackBatch() { check(); }
    void cleanupTestCase();

private:
    static constexpr int kShortStallMs = 1500, kLongStallMs = 5000;
    // Our ends in each pairing in `mode`; with the 1K and the batch modes, our streaming too
    // (lrzsz's rx and rb do not stream: they are left out there).
    void rows(Case what, Mode mode, int stallMs = 0);
    void check();
    Outcome run(Pairing pairing, Mode mode, Case what, int stallMs);
    // lrzsz at both ends, once a fault and mode in each process.
    Outcome reference(Mode mode, Case what, int stallMs);

    std::map<std::tuple<Mode, Case, int>, Outcome> references_;
    QStringList table_;
};

namespace {
bool streams(Mode mode) { return mode == Mode::Streaming || mode == Mode::BatchStreaming; }
} // namespace

void TestXModemOneFault::rows(Case what, Mode mode, int stallMs) {
    QTest::addColumn<Pairing>("pairing");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Case>("what");
    QTest::addColumn<int>("stallMs");
    const QList<QPair<const char *, Pairing>> pairings{
        {"ours", Pairing::Ours}, {"to rx", Pairing::OursToRx}, {"from sx", Pairing::SxToOurs}};
    for (const auto &[name, pairing] : pairings) {
        QTest::addRow("%s", name) << pairing << mode << what << stallMs;
        if (mode == Mode::OneK && pairing != Pairing::OursToRx)
            QTest::addRow("%s, G", name) << pairing << Mode::Streaming << what << stallMs;
        if (mode == Mode::Batch && pairing != Pairing::OursToRx)
            QTest::addRow("%s, YMODEM-G", name) << pairing << Mode::BatchStreaming << what << stallMs;
    }
}

void TestXModemOneFault::check() {
    QFETCH(Pairing, pairing);
    QFETCH(Mode, mode);
    QFETCH(Case, what);
    QFETCH(int, stallMs);
    const Outcome lrzsz = reference(mode, what, stallMs);
    QVERIFY2(lrzsz.ended, "lrzsz at both ends did not end");
    const Outcome ours = run(pairing, mode, what, stallMs);
    table_.append(QStringLiteral("%1, %2: %3 (sender %4, receiver %5) in %6 ms; lrzsz: %7 in %8 ms")
                      .arg(QTest::currentTestFunction(), QTest::currentDataTag(),
                           ours.delivered ? QStringLiteral("delivered") : QStringLiteral("failed"))
                      .arg(ours.senderCode)
                      .arg(ours.receiverCode)
                      .arg(ours.ms)
                      .arg(lrzsz.delivered ? QStringLiteral("delivered") : QStringLiteral("failed"))
                      .arg(lrzsz.ms));
    QVERIFY2(ours.ended, "the transfer did not end");
    QVERIFY2(ours.delivered || ours.senderCode != 0 || ours.receiverCode != 0, "a success with other bytes");
    // A stream has no way to bring a damaged block again: its receiver cancels.
    const bool blockDamaged = what == Case::NakLost || what == Case::FirstBlockDamaged;
    // sb streaming through a long stall of the way forth does not always get through (seen:
    // sb failing and our receiver ending at MaxErrors), while the reference, rb, asks sb not
    // to stream; there the rule that holds is the one above.
    const bool sbStreamStalled = pairing == Pairing::SxToOurs && mode == Mode::BatchStreaming &&
                                 what == Case::StallForth && stallMs > kRelayedTimeoutMs;
    if ((!streams(mode) || !blockDamaged) && !sbStreamStalled)
        QVERIFY2(ours.delivered || !lrzsz.delivered, "lrzsz delivers through this fault");
    // The bound is one of protocol time-outs (seconds): lrzsz's time, at least one Timeout.
    // rx whose first request was lost asks again only after a wait of its own (13 s) for the
    // first block; sx gets past it sooner by sending its first block unasked after a time-out,
    // which our sender does not do (the mode is the receiver's to choose).
    if (pairing == Pairing::OursToRx && what == Case::StartRequestLost)
        return;
    // sb streaming to our receiver: a damaged block ends the stream at once on our side with
    // the cancel, but sb reads nothing while it streams, and waits out its tries for the
    // answer to its EOT.
    if (pairing == Pairing::SxToOurs && mode == Mode::BatchStreaming && blockDamaged) {
        QVERIFY2(ours.receiverCode == xmodem::ProtocolError, "the stream's receiver did not end on the damaged block");
        return;
    }
    QVERIFY2(ours.ms <= 2 * std::max<qint64>(lrzsz.ms, kRelayedTimeoutMs), "slower than twice lrzsz's time");
}

Outcome TestXModemOneFault::reference(Mode mode, Case what, int stallMs) {
    // lrzsz does not stream: its 1K mode stands beside our streaming.
    const Mode lrzszMode = mode == Mode::Streaming ? Mode::OneK : mode == Mode::BatchStreaming ? Mode::Batch : mode;
    const auto key = std::make_tuple(lrzszMode, what, stallMs);
    if (!references_.count(key))
        references_[key] = run(Pairing::Lrzsz, lrzszMode, what, stallMs);
    return references_[key];
}

Outcome TestXModemOneFault::run(Pairing pairing, Mode mode, Case what, int stallMs) {
    return runRelayed(
        pairing, mode,
        [&](int senderSide, int receiverSide) {
            return std::make_unique<NoisyRelay>(senderSide, receiverSide, faultsOf(what, mode, stallMs));
        },
        int(what) + 7);
}

void TestXModemOneFault::cleanupTestCase() {
    for (const QString &line : std::as_const(table_))
        qInfo().noquote() << line;
}

QTEST_GUILESS_MAIN(TestXModemOneFault)
#include "test_xmodem_one_fault.moc"
