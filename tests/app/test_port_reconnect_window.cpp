// The main window opening its port again: a board on a pseudo-terminal, chosen from the list
// under its stable name, is pulled and plugged in again on another node. The terminal says
// so in a line each time, the port opens with the line settings and the "&DTR low" mark it
// had, and bytes flow both ways; with the menu item cleared nothing is opened again.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <mutex>

#include "by_id_folder.h"
#include "line_readback.h"
#include "nerva_com.h"
#include "port_reconnect.h"
#include "pty_pair.h"
#include "serial_port_device.h"
#include "terminal_view.h"
#include "va_comm.h"
#include "window_fixture.h"

using State = comm::PortReconnect::State;
using testsupport::ByIdFolder;
using testsupport::PtyPair;
using windowtest::Windows;

namespace {
// Milliseconds. It is an upper bound only: each wait returns as soon as its condition holds.
constexpr int kLongWait = 60000;
// Both nodes are plugged under this one name, so the stable name stays the same while the device
// behind it changes.
const QString kBoard = QStringLiteral("usb-Nerva_Nerva700_NV0042-if00");

// The real device, noting the DTR levels it is given (a pseudo-terminal has no DTR to read).
class DtrLog {
public:
    // The factory and the devices it makes keep a reference to this log, so the log must outlive
    // the window that uses them; the test declares it before the window for that reason.
    comm::DeviceFactory factory() {
        return [this] { return std::make_unique<Device>(*this); };
    }
    // Returns a copy taken under the lock, so the caller can compare or slice it while further
    // levels are being added.
    QList<bool> levels() const {
        std::lock_guard lock(mutex_);
        return levels_;
    }

private:
    // Passes each call on to the real serial device unchanged; setDtr alone also leaves a trace in
    // the log.
    class Device final : public comm::CommDevice {
    public:
        explicit Device(DtrLog &log) : log_(log), real_(comm::makeSerialPortDevice()) {}
        comm::OpenStatus open(const QString &path, comm::CommDeviceListener &listener) override {
            return real_->open(path, listener);
        }
        int applySettings(const comm::LineSettings &settings) override { return real_->applySettings(settings); }
        // The level is noted before the real device is asked, so it is in the log even when the
        // real call returns an error, as it may on a pseudo-terminal.
        int setDtr(bool on) override {
            std::lock_guard lock(log_.mutex_);
            log_.levels_.append(on);
            return real_->setDtr(on);
        }
        int setRts(bool on) override { return real_->setRts(on); }
        int readCts(bool &on) override { return real_->readCts(on); }
        std::function<int(bool &on)> anyThreadCtsReader() override { return real_->anyThreadCtsReader(); }
        std::function<qint64(const char *, qint64)> anyThreadWriter() override { return real_->anyThreadWriter(); }
        qint64 read(char *data, qint64 maxSize) override { return real_->read(data, maxSize); }
        void write(const char *data, qint64 size) override { real_->write(data, size); }
        qint64 bytesToWrite() const override { return real_->bytesToWrite(); }
        int purge(bool output) override { return real_->purge(output); }
        void close() override { real_->close(); }
        void release() override { real_->release(); }

    private:
        DtrLog &log_;
        std::unique_ptr<comm::CommDevice> real_;
    };

    // Guards levels_, which the device side appends to and the test reads. It is mutable so that
    // the const levels() can lock it.
    mutable std::mutex mutex_;
    QList<bool> levels_;
};

// Picks an entry as a user would. QComboBox emits activated() only for a choice made by the user,
// not from setCurrentIndex(), so it is emitted by hand here.
void choose(QComboBox *box, const QString &text) {
    const int position = box->findText(text);
    box->setCurrentIndex(position);
    emit box->activated(position);
}
} // namespace

class TestPortReconnectWindow : public QObject {
    Q_OBJECT
private slots:
    void pulledAndPluggedIn_data();
    void pulledAndPluggedIn();
    void givenUpSaysWhy();
};

void TestPortReconnectWindow::pulledAndPluggedIn_data() {
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("Reopen Lost Port on") << true;
    QTest::newRow("Reopen Lost Port off") << false;
}

// One path with two outcomes: up to the loss both rows do the same, then the row with the menu
// item cleared checks that nothing happens and returns early, while the other follows the
// reopening to the end.
void TestPortReconnectWindow::pulledAndPluggedIn() {
    QFETCH(bool, reconnect);
    ByIdFolder byId;
    // Held by pointer so that the node can be destroyed in the middle of the test, which is what
    // pulling the board amounts to.
    auto board = std::make_unique<PtyPair>();
    const QString link = byId.plug(kBoard, board->devicePath());
    PtyPair plugged; // made while the first node is still there: another number
    DtrLog dtr;
    Windows w(dtr.factory());
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    // trigger() toggles the item, so it clears it only if it starts out checked.
    QVERIFY(t.Reconnect1->isChecked());
    if (!reconnect)
        t.Reconnect1->trigger();
    choose(t.cboPort, link);
    choose(t.cboBaudRate, "38400");
    choose(t.cboStopBits, "1");
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    // Flow control and the DTR mark are changed after the port is open, so the reopening has to
    // carry over the state at the moment of loss, not just what the first open used.
    t.HWFlow1->trigger();
    t.DTRlow1->trigger();
    // Empties the terminal, so that the exact text comparisons below start from nothing.
    t.Clearscreen1->trigger();
    QVERIFY(board->write("before\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(t.terminalText(), QByteArray("before\r\n"), kLongWait);

    // The link goes before the node, so the stable name no longer leads anywhere when the device
    // disappears.
    byId.unplug(kBoard);
    board.reset();
    // Waited for, the loss is told by the line alone; otherwise by the error report.
    QTRY_VERIFY_WITH_TIMEOUT(reconnect ? t.reconnect().state() == State::Waiting : !w.dialogs.errors.isEmpty(),
                             kLongWait);
    QCOMPARE(w.dialogs.errors, reconnect ? QStringList() : QStringList{"Read error (19), No such device."});
    const QByteArray lost = "[Port " + link.toLocal8Bit() + " went away; it opens again when it comes back]\r\n";
    QCOMPARE(t.terminalText(), reconnect ? "before\r\n" + lost : QByteArray("before\r\n"));
    QCOMPARE(t.reconnect().state(), reconnect ? State::Waiting : State::Idle);

    // Remembers how many levels the first opening and the mark produced, so that later ones can be
    // told apart.
    const QList<bool> dtrBefore = dtr.levels();
    byId.plug(kBoard, plugged.devicePath());
    // With the item cleared, check() is called directly, so the result does not depend on whether
    // a timer had a chance to run. The port must still count as lost, and no new DTR level may
    // appear, since a reopening would have set one.
    if (!reconnect) {
        t.reconnect().check();
        QCOMPARE(t.reconnect().state(), State::Idle);
        QVERIFY(t.VaComm1->DeviceLost());
        QCOMPARE(dtr.levels(), dtrBefore);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(t.reconnect().state() != State::Waiting, kLongWait);
    QCOMPARE(t.reconnect().state(), State::Reopened);
    QCOMPARE(t.terminalText(),
             "before\r\n" + lost + "[Port " + link.toLocal8Bit() + " is back and open again]\r\n");
    QVERIFY(t.VaComm1->Active() && t.spdConnect->isChecked());
    QCOMPARE(t.cboPort->currentText(), link);
    // mid() drops the levels noted before the replug; exactly two more may follow, so a second
    // opening or a missing mark would fail here.
    QCOMPARE(dtr.levels().mid(dtrBefore.size()), QList<bool>({false, true})); // the open's, then the mark
    // Both ends of a pseudo-terminal share one set of line settings, so the master end shows what
    // the program set on the new node. The program had not opened this node before, so 38400 baud
    // and RTS/CTS can only come from the reopening.
    commtest::LineReadback line;
    QVERIFY(commtest::readLineSettings(plugged.masterFd(), line));
    QCOMPARE(line.baudRate, 38400u);
    QCOMPARE(line.stopBits, 1);
    QVERIFY(line.rtsCts);

    QTest::keyClicks(t.mmoTerm, "ok");
    QCOMPARE(plugged.read(2), QByteArray("ok"));
    QVERIFY(plugged.write("again"));
    // The tail of the notice is part of the expected text, which proves that the new bytes come
    // straight after it.
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().endsWith("open again]\r\nagain"), kLongWait);
    QCOMPARE(w.dialogs.errors, QStringList());
}

// The name comes back leading to something that is no serial port. The reconnecting must then end
// with a reason in the terminal, and with the port closed and the button up, instead of waiting
// on.
void TestPortReconnectWindow::givenUpSaysWhy() {
    ByIdFolder byId;
    auto board = std::make_unique<PtyPair>();
    const QString link = byId.plug(kBoard, board->devicePath());
    Windows w;
    TfrmTerm &t = w.term();
    choose(t.cboPort, link);
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    byId.unplug(kBoard);
    board.reset();
    // The loss has to be noticed before the name returns; otherwise the replug could pass unseen
    // and the state would not tell the two steps apart.
    QTRY_COMPARE_WITH_TIMEOUT(t.reconnect().state(), State::Waiting, kLongWait);

    // An ordinary file, created by opening it for writing. It lies beside the folder of stable
    // names, so only the link in that folder leads to it.
    QFile notATerminal(byId.path() + "/../not-a-terminal");
    QVERIFY(notATerminal.open(QIODevice::WriteOnly));
    byId.plug(kBoard, notATerminal.fileName());
    QTRY_VERIFY_WITH_TIMEOUT(t.reconnect().state() != State::Waiting, kLongWait);
    QCOMPARE(t.reconnect().state(), State::GivenUp);
    const QByteArray name = link.toLocal8Bit();
    // The expected text stops after the device name, because the system's own reason follows it
    // and is not compared.
    const QByteArray line = "[Port " + name + " came back but could not be opened: Can't open specified device " + name;
    QVERIFY2(t.terminalText().contains(line), t.terminalText().constData());
    QVERIFY(!t.VaComm1->Active());
    QVERIFY(!t.spdConnect->isChecked());
}

QTEST_MAIN(TestPortReconnectWindow)
#include "test_port_reconnect_window.moc"
