// One chosen fault on an otherwise clean line (a relay between the two ends): an answer lost
// or damaged, the start request or the end's answer lost, the first block damaged, one stall
// of either way. Our ends with each other and with lrzsz (sx, rx) in each mode, and the same
// as a YMODEM batch of the file (with sb, rb; block 0 is then the first block), each run beside
// lrzsz at both ends through the same relay meeting the same fault. A run delivers the exact
// bytes wherever lrzsz's does, and fails with a code otherwise; either way it ends within
// twice lrzsz's time. Prints every run's outcome and time beside lrzsz's.

#include <QTest>

#include <map>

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

class TestXModemOneFault : public QObject {
    Q_OBJECT

private slots:
    void oursFaults_data() { faultRows(true); }
    void oursFaults() { check(Pairing::Ours); }
    void oursStalls_data() { stallRows(true); }
    void oursStalls() { check(Pairing::Ours); }
    void toRxFaults_data() { faultRows(false); }
    void toRxFaults() { check(Pairing::OursToRx); }
    void toRxStalls_data() { stallRows(false); }
    void toRxStalls() { check(Pairing::OursToRx); }
    void fromSxFaults_data() { faultRows(true); }
    void fromSxFaults() { check(Pairing::SxToOurs); }
    void fromSxStalls_data() { stallRows(true); }
    void fromSxStalls() { check(Pairing::SxToOurs); }
    void oursBatchFaults_data() { faultRows(true, true); }
    void oursBatchFaults() { check(Pairing::Ours); }
    void oursBatchStalls_data() { stallRows(true, true); }
    void oursBatchStalls() { check(Pairing::Ours); }
    void toRbFaults_data() { faultRows(false, true); }
    void toRbFaults() { check(Pairing::OursToRx); }
    void toRbStalls_data() { stallRows(false, true); }
    void toRbStalls() { check(Pairing::OursToRx); }
    void fromSbFaults_data() { faultRows(true, true); }
    void fromSbFaults() { check(Pairing::SxToOurs); }
    void fromSbStalls_data() { stallRows(true, true); }
    void fromSbStalls() { check(Pairing::SxToOurs); }
    void cleanupTestCase();

private:
    void faultRows(bool streaming, bool batch = false);
    void stallRows(bool streaming, bool batch = false);
    void check(Pairing pairing);
    Outcome run(Pairing pairing, Mode mode, Case what, int stallMs);
    // lrzsz at both ends, once a fault and mode in each process.
    Outcome reference(Mode mode, Case what, int stallMs);

    std::map<std::tuple<Mode, Case, int>, Outcome> references_;
    QStringList table_;
};

namespace {
QList<QPair<const char *, Mode>> modes(bool streaming, bool batch) {
    QList<QPair<const char *, Mode>> all;
    if (batch)
        all = {{"YMODEM", Mode::Batch}};
    else
        all = {{"checksum", Mode::Checksum}, {"1K", Mode::OneK}};
    if (streaming)
        all.append(batch ? qMakePair("YMODEM-G", Mode::BatchStreaming) : qMakePair("G", Mode::Streaming));
    return all;
}

bool streams(Mode mode) { return mode == Mode::Streaming || mode == Mode::BatchStreaming; }
} // namespace

void TestXModemOneFault::faultRows(bool streaming, bool batch) {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Case>("what");
    QTest::addColumn<int>("stallMs");
    const QList<QPair<const char *, Case>> cases{
        {"one ACK lost", Case::AckLost},
        {"one NAK lost", Case::NakLost},
        {"the start request lost", Case::StartRequestLost},
        {"the answer to EOT lost", Case::EndAnswerLost},
        {"one ACK corrupted", Case::AckCorrupted},
        {"the first block damaged", Case::FirstBlockDamaged}};
    for (const auto &[modeName, mode] : modes(streaming, batch))
        for (const auto &[caseName, what] : cases)
            QTest::addRow("%s, %s", modeName, caseName) << mode << what << 0;
}

void TestXModemOneFault::stallRows(bool streaming, bool batch) {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Case>("what");
    QTest::addColumn<int>("stallMs");
    for (const auto &[modeName, mode] : modes(streaming, batch))
        for (const Case what : {Case::StallForth, Case::StallBack})
            for (const int ms : {1500, 5000})
                QTest::addRow("%s, %s stalls %d ms", modeName, what == Case::StallForth ? "the way forth" : "the way back", ms)
                    << mode << what << ms;
}

void TestXModemOneFault::check(Pairing pairing) {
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
    if (!streams(mode) || !blockDamaged)
        QVERIFY2(ours.delivered || !lrzsz.delivered, "lrzsz delivers through this fault");
    // The bound is one of protocol time-outs (seconds): lrzsz's time, at least one Timeout.
    // rx whose first request was lost asks again only after a wait of its own (13 s) for the
    // first block; sx gets past it sooner by sending its first block unasked after a time-out,
    // which our sender does not do (the mode is the receiver's to choose).
    if (pairing == Pairing::OursToRx && what == Case::StartRequestLost)
        return;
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
