// The main window's line control over a fake device: the reset pulse with its black flash,
// the "&DTR low" and "&CTS Flow Control" marks, and RTS held off while received text is shown.

#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <mutex>

#include "fake_device.h"
#include "pty_pair.h"
#include "serial_port_device.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "terminal_view.h"
#include "window_fixture.h"

using namespace std::chrono_literals;
using fakecomm::FakeLine;
using fakecomm::LineChange;
using fakecomm::ModemLine;
using windowtest::Windows;
using Clock = std::chrono::steady_clock;

namespace {
// Opens the main window's port on the fake line, as the user does.
bool openPort(TfrmTerm &t) {
    t.VaComm1->SetPortName(QStringLiteral("ttyFAKE0"));
    t.spdConnect->click();
    return t.VaComm1->Active() && t.spdConnect->isChecked();
}

// The levels set, in order, as "D1 R0": D for DTR, R for RTS, 1 set, 0 cleared.
QString levels(const std::vector<LineChange> &changes) {
    QStringList out;
    for (const LineChange &change : changes)
        out << QStringLiteral("%1%2").arg(change.line == ModemLine::Dtr ? 'D' : 'R').arg(int(change.level));
    return out.join(QLatin1Char(' '));
}

qint64 millisecondsOf(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Notes the background every paint of a widget starts from, and when it was painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget) : widget_(widget) { widget_->installEventFilter(this); }

    bool painted(const QColor &background, Clock::time_point from, Clock::time_point to) const {
        return std::any_of(paints_.begin(), paints_.end(), [&](const Paint &paint) {
            return paint.background == background && paint.at >= from && paint.at <= to;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            paints_.append({widget_->palette().color(widget_->backgroundRole()), Clock::now()});
        return false;
    }

private:
    struct Paint {
        QColor background;
        Clock::time_point at;
    };
    QWidget *widget_;
    QList<Paint> paints_;
};
} // namespace

class TestLineControl : public QObject {
    Q_OBJECT
private slots:
    void resetPulse_data();
    void resetPulse();
    void resetWithThePortClosedOnlyFlashes();
    void dtrLowMark_data();
    void dtrLowMark();
    void dtrLowMarkNotAppliedAtOpen();
    void ctsFlowMark_data();
    void ctsFlowMark();
    void rtsDuringDisplay_data();
    void rtsDuringDisplay();
    void rtsUnderCtsFlowOnTheRealDevice();
};

void TestLineControl::resetPulse_data() {
    QTest::addColumn<bool>("dtrLowMark");
    QTest::addColumn<bool>("fromToolButton");
    QTest::addColumn<QString>("pulse");
    QTest::newRow("mark cleared, menu: DTR set for the pulse") << false << false << "D1 D0";
    QTest::newRow("mark set, tool button: DTR cleared for the pulse") << true << true << "D0 D1";
}

void TestLineControl::resetPulse() {
    QFETCH(bool, dtrLowMark);
    QFETCH(bool, fromToolButton);
    QFETCH(QString, pulse);
    FakeLine line;
    Windows w(line.factory());
    QVERIFY(w.showAndActivate()); // only a shown window is repainted
    TfrmTerm &t = w.term();
    QVERIFY(openPort(t));
    if (dtrLowMark)
        t.DTRlow1->trigger();
    QCOMPARE(t.DTRlow1->isChecked(), dtrLowMark);
    const QColor background = t.terminalBackground();
    QVERIFY(background != QColor(Qt::black));
    t.cboBaudRate->setFocus();
    QVERIFY(!t.mmoTerm->hasFocus());
    line.clearLineChanges();
    PaintWatch paints(t.mmoTerm->viewport());

    fromToolButton ? t.ToolButton4->click() : t.Reset1->trigger();

    const std::vector<LineChange> changes = line.lineChanges();
    QCOMPARE(levels(changes), pulse);
    const Clock::duration length = changes[1].at - changes[0].at;
    // A lower bound only; the upper one just catches a hang.
    QVERIFY2(length >= 200ms && length < 5s, qPrintable(QString::number(millisecondsOf(length))));
    QVERIFY(paints.painted(Qt::black, changes[0].at, changes[1].at));
    QCOMPARE(t.terminalBackground(), background);
    QCOMPARE(line.dtr(), dtrLowMark);
    QVERIFY(t.mmoTerm->hasFocus());
}

void TestLineControl::resetWithThePortClosedOnlyFlashes() {
    FakeLine line;
    Windows w(line.factory());
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    QVERIFY(openPort(t));
    t.spdConnect->click(); // closes
    QVERIFY(!t.VaComm1->Active());
    const QColor background = t.terminalBackground();
    line.clearLineChanges();
    PaintWatch paints(t.mmoTerm->viewport());

    const Clock::time_point before = Clock::now();
    t.Reset1->trigger();
    const Clock::time_point after = Clock::now();

    QVERIFY(line.lineChanges().empty());
    QVERIFY2(after - before >= 200ms, qPrintable(QString::number(millisecondsOf(after - before))));
    QVERIFY(paints.painted(Qt::black, before, after));
    QCOMPARE(t.terminalBackground(), background);
}

void TestLineControl::dtrLowMark_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("changes");
    QTest::newRow("open: DTR follows the mark at once") << true << "D1 D0";
    QTest::newRow("closed: only the mark changes") << false << "";
}

void TestLineControl::dtrLowMark() {
    QFETCH(bool, open);
    QFETCH(QString, changes);
    FakeLine line;
    Windows w(line.factory());
    TfrmTerm &t = w.term();
    if (open)
        QVERIFY(openPort(t));
    line.clearLineChanges();
    t.DTRlow1->trigger();
    QVERIFY(t.DTRlow1->isChecked());
    QCOMPARE(line.dtr(), open); // on the line before the handler returns
    t.DTRlow1->trigger();
    QVERIFY(!t.DTRlow1->isChecked());
    QVERIFY(!line.dtr());
    QCOMPARE(levels(line.lineChanges()), changes);
}

void TestLineControl::dtrLowMarkNotAppliedAtOpen() {
    FakeLine line;
    Windows w(line.factory());
    TfrmTerm &t = w.term();
    t.DTRlow1->trigger(); // set while closed
    QVERIFY(openPort(t));
    QVERIFY(t.DTRlow1->isChecked());
    QCOMPARE(levels(line.lineChanges()), QStringLiteral("D0 R1"));
}

void TestLineControl::ctsFlowMark_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("open: the port reopens with it") << true;
    QTest::newRow("closed: kept for the next open") << false;
}

void TestLineControl::ctsFlowMark() {
    QFETCH(bool, open);
    FakeLine line;
    Windows w(line.factory());
    TfrmTerm &t = w.term();
    if (open)
        QVERIFY(openPort(t));
    const int opens = line.opens();
    t.HWFlow1->trigger();
    QVERIFY(t.HWFlow1->isChecked());
    QVERIFY(t.VaComm1->OutCtsFlow());
    QCOMPARE(line.opens(), open ? opens + 1 : opens);
    QCOMPARE(t.VaComm1->Active(), open);
    QCOMPARE(t.spdConnect->isChecked(), open);
    if (!open)
        QVERIFY(openPort(t));
    QVERIFY(line.settings().outCtsFlow);

    // Off again, now with the port open in both cases.
    const int opensBefore = line.opens();
    t.HWFlow1->trigger();
    QVERIFY(!t.HWFlow1->isChecked());
    QCOMPARE(line.opens(), opensBefore + 1);
    QVERIFY(!line.settings().outCtsFlow);
    QVERIFY(t.VaComm1->Active() && t.spdConnect->isChecked());
}

void TestLineControl::rtsDuringDisplay_data() {
    QTest::addColumn<bool>("ctsFlow");
    QTest::addColumn<QString>("perPiece");
    QTest::newRow("CTS flow control on: RTS low while each piece is shown") << true << "R0 R1";
    QTest::newRow("CTS flow control off: RTS untouched") << false << "";
}

void TestLineControl::rtsDuringDisplay() {
    QFETCH(bool, ctsFlow);
    QFETCH(QString, perPiece);
    FakeLine line;
    Windows w(line.factory());
    TfrmTerm &t = w.term();
    QVERIFY(openPort(t));
    if (ctsFlow)
        t.HWFlow1->trigger();
    QCOMPARE(line.settings().outCtsFlow, ctsFlow);
    t.Clearscreen1->trigger();
    QByteArray shown;
    for (const QByteArray piece : {"first ", "second ", "third"}) {
        line.clearLineChanges();
        line.receive(piece);
        shown += piece;
        // The receive handler runs whole between two looks at the terminal, so once the piece
        // is there the handler has ended and its line changes are all recorded.
        QTRY_COMPARE(t.terminalText(), shown);
        QCOMPARE(levels(line.lineChanges()), perPiece);
    }
    QVERIFY(line.rts());
    QVERIFY(t.session().RxHistory.endsWith(shown));
}

void TestLineControl::rtsUnderCtsFlowOnTheRealDevice() {
    // QSerialPort refuses RTS while its RTS/CTS handshake is on; the real device then sets
    // the line on the descriptor. On a pseudo-terminal QSerialPort refuses it just as on a
    // real port; the descriptor calls are recorded here instead of made.
    std::mutex mutex;
    QStringList driven;
    const comm::RtsDriver record = [&](int, bool on) {
        std::lock_guard lock(mutex);
        driven << QStringLiteral("R%1").arg(int(on));
        return 0;
    };
    const auto drivenSoFar = [&] {
        std::lock_guard lock(mutex);
        return driven.join(QLatin1Char(' '));
    };
    testsupport::PtyPair pty;
    Windows w([&] { return std::make_unique<comm::SerialPortDevice>(record); });
    TfrmTerm &t = w.term();
    t.VaComm1->SetPortName(pty.devicePath());
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    QCOMPARE(drivenSoFar(), QString()); // without the handshake QSerialPort sets RTS itself
    t.HWFlow1->trigger();
    QVERIFY(t.VaComm1->Active());
    QCOMPARE(drivenSoFar(), QStringLiteral("R1")); // set as the port reopens with the handshake
    t.Clearscreen1->trigger();
    QVERIFY(pty.write("piece"));
    QTRY_COMPARE(t.terminalText(), QByteArray("piece"));
    QCOMPARE(drivenSoFar(), QStringLiteral("R1 R0 R1"));
    QVERIFY(w.dialogs.errors.isEmpty());
}

QTEST_MAIN(TestLineControl)
#include "test_line_control.moc"
