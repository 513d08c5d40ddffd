// Port choice and line control of the main window, the port list kept up to date with the
// adapters plugged in, and a lost port opened again when its device comes back.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "integer_conversion.h"
#include "loader.h"
#include "nerva_com.h"
#include "port_box.h"
#include "port_list_watch.h"
#include "port_reconnect.h"
#include "terminal_view.h"
#include "ansi_terminal.h"
#include "va_comm.h"
#include "xmodem_component.h"
#include "xmodem_dialog.h"

namespace {
const QString kNoPort = QStringLiteral("<none>");
}

const QStringList &TfrmTerm::baudRates() {
    static const QStringList rates{"110",   "300",   "600",    "1200",   "2400",   "4800",   "9600",
                                   "14400", "19200", "28800",  "38400",  "56000",  "57600",  "115200",
                                   "128000", "232558", "476190", "1000000", "2000000", "5000000"};
    return rates;
}

QString TfrmTerm::portNumberOf(int position) const {
    const QString name = position >= 0 && position < cboPort->count() ? cboPort->itemText(position) : QString();
    return name == kNoPort ? QString() : name;
}

QList<comm::PortEntry> TfrmTerm::listedPorts() const {
    return comm::sortedByName(comm::systemPortEntries(portRecords_()));
}

void TfrmTerm::RefreshPorts1Click() {
    // "<none>" stays first whatever the sort says; a device path would sort before it.
    fillPortBox(cboPort, listedPorts());
}

void TfrmTerm::setPortRecords(std::function<QList<comm::PortRecord>()> records) {
    portRecords_ = std::move(records);
    refillPortBox(cboPort, listedPorts());
}

void TfrmTerm::connectPortWatch() {
    portWatch_ = new comm::PortListWatch(comm::byIdFolder(), this);
    portListRetry_ = new QTimer(this);
    portListRetry_->setSingleShot(true);
    portListRetry_->setInterval(comm::PortReconnect::kCheckMs);
    guard_.connect(portWatch_, &comm::PortListWatch::changed, [this] { followPortList(); });
    guard_.connect(portListRetry_, &QTimer::timeout, [this] { followPortList(); });

    reconnect_ = new comm::PortReconnect(*VaComm1, [this] { return portFreeToReopen(); }, this);
    guard_.connect(reconnect_, &comm::PortReconnect::reopened, [this](const QString &name) { VaComm1Reopened(name); });
    guard_.connect(reconnect_, &comm::PortReconnect::gaveUp,
                   [this](const QString &name, const QString &error) { VaComm1NotReopened(name, error); });
    guard_.connect(VaComm1, &TVaComm::OnError, [this](TVaComm *, const QString &text) { VaComm1Error(text); });
    connectCheckItem(Reconnect1, &TfrmTerm::Reconnect1Click);
}

void TfrmTerm::followPortList() {
    // Refilled now, the open list would jump under the pointer and a typed name be lost.
    if (cboPort->view()->isVisible() || portTyped_ || cboPort->lineEdit()->hasFocus()) {
        portListRetry_->start();
        return;
    }
    refillPortBox(cboPort, listedPorts());
}

void TfrmTerm::spdConnectClick() {
    if (VaComm1->Active()) {
        closePort();
        spdConnect->setChecked(false);
        return;
    }
    if (VaComm1->PortName().isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral("Select a port first"));
        spdConnect->setChecked(false);
        return;
    }
    openPort();
    spdConnect->setChecked(true);
    reSetAll();
    mmoTerm->setFocus();
}

void TfrmTerm::openPort() {
    VaComm1->Open();
    logPortOpen(QStringLiteral("opened"));
    csiSpotter_.reset();
    ansiHintShown_ = false;
    reconnect_->portOpened();
}

void TfrmTerm::closePort() {
    const bool wasOpen = VaComm1->Active();
    VaComm1->Close();
    if (wasOpen)
        logNote(QStringLiteral("Port %1 closed").arg(VaComm1->PortName()));
}

void TfrmTerm::cboPortChange() { switchPort(portNumberOf(cboPort->currentIndex())); }

void TfrmTerm::cboPortEdited() {
    // A name typed into the box and left (Enter, or the focus moving on). One that names a
    // listed port the box has chosen itself, which reached cboPortChange. Any other is used
    // as it stands, a device path or a name under /dev, so the box never shows one port while
    // the program talks to another.
    if (!portTyped_)
        return;
    portTyped_ = false;
    const QString typed = cboPort->currentText();
    if (typed.isEmpty()) {
        cboPort->setCurrentIndex(0);
        cboPortChange();
        return;
    }
    if (cboPort->findText(typed, Qt::MatchFixedString) >= 0)
        return;
    cboPort->setCurrentIndex(-1); // no position to store for it
    cboPort->setEditText(typed);
    switchPort(typed);
}

void TfrmTerm::switchPort(const QString &name) {
    if (VaComm1->Active()) {
        closePort();
        spdConnect->setChecked(false);
        VaComm1->SetPortName(name);
        openPort();
        spdConnect->setChecked(true);
    } else {
        VaComm1->SetPortName(name);
    }
    mmoTerm->setFocus();
}

void TfrmTerm::applyStopBits() {
    switch (cboStopBits->currentIndex()) {
    case 0:
        VaComm1->SetStopbits(comm::StopBits::One);
        break;
    case 1:
        dialogs_.showMessage(this, QStringLiteral("Sorry 1.5 stop bits not available at this time, using 2"));
        VaComm1->SetStopbits(comm::StopBits::Two);
        break;
    case 2:
        VaComm1->SetStopbits(comm::StopBits::Two);
        break;
    default:
        break; // no selection: unchanged
    }
}

void TfrmTerm::reSetAll() {
    VaComm1->SetUserBaudrate(nerva::toInteger(cboBaudRate->currentText()));
    const int dataBits = cboDataBits->currentIndex();
    if (dataBits >= 0 && dataBits <= 4)
        VaComm1->SetDatabits(comm::DataBits(dataBits));
    applyStopBits();
}

void TfrmTerm::PortChange() {
    if (!VaComm1->Active())
        return;
    spdConnect->setChecked(false);
    closePort();
    openPort();
    spdConnect->setChecked(true);
    if (!typedInto_) // the keys that follow belong to the number being typed
        mmoTerm->setFocus();
}

void TfrmTerm::cboBaudRateChange() {
    VaComm1->SetUserBaudrate(nerva::toInteger(cboBaudRate->currentText()));
    PortChange();
}

void TfrmTerm::cboStopBitsChange() {
    applyStopBits();
    PortChange();
}

void TfrmTerm::cboDataBitsChange() {
    const int position = cboDataBits->currentIndex();
    if (position <= 0) {
        dialogs_.showMessage(this, QStringLiteral("Sorry 4 data bits not available at this time -- using 5"));
        cboDataBits->setCurrentIndex(1);
        VaComm1->SetDatabits(comm::DataBits::Five);
    } else {
        VaComm1->SetDatabits(comm::DataBits(position));
    }
    PortChange();
}

void TfrmTerm::HWFlow1Click() {
    HWFlow1->setChecked(!HWFlow1->isChecked());
    VaComm1->SetOutCtsFlow(HWFlow1->isChecked());
    PortChange();
}

void TfrmTerm::DTRlow1Click() {
    DTRlow1->setChecked(!DTRlow1->isChecked());
    VaComm1->SetDTR(DTRlow1->isChecked());
}

void TfrmTerm::pulseDtr(int ms, const std::function<void()> &onPulse) {
    VaComm1->SetDTR(!DTRlow1->isChecked());
    if (onPulse)
        onPulse();
    QThread::msleep(ms); // the board sees the pulse; nothing else is handled meanwhile
    VaComm1->SetDTR(DTRlow1->isChecked());
}

void TfrmTerm::Reset1Click() {
    const QColor background = terminalBackground();
    pulseDtr(200, [this] {
        setTerminalBackground(Qt::black);
        repaint();
    });
    setTerminalBackground(background);
    mmoTerm->setFocus();
}

void TfrmTerm::Reconnect1Click() {
    Reconnect1->setChecked(!Reconnect1->isChecked());
    if (!Reconnect1->isChecked())
        reconnect_->cancel();
}

void TfrmTerm::VaComm1Error(const QString &text) {
    logPortError(text); // the log's line comes before any report, which waits for the user
    // A lost port that is waited for is reported by the line alone: the device coming back
    // needs no answer, and a box at every unplug would. Any other error gets the report.
    if (Reconnect1->isChecked() && VaComm1->DeviceLost()) {
        reconnect_->portLost();
        if (reconnect_->state() == comm::PortReconnect::State::Waiting) {
            showNotice(QStringLiteral("Port %1 went away; it opens again when it comes back").arg(reconnect_->name()));
            return;
        }
    }
    guard_.report(text);
}

void TfrmTerm::VaComm1Reopened(const QString &name) {
    spdConnect->setChecked(true);
    VaComm1->SetDTR(DTRlow1->isChecked()); // the line as it was, not as an open leaves it
    if (!portTyped_ && cboPort->currentText() != name)
        showPortName(cboPort, name); // it came back under its stable name
    showNotice(QStringLiteral("Port %1 is back and open again").arg(name));
    logPortOpen(QStringLiteral("is back and open again"));
}

void TfrmTerm::VaComm1NotReopened(const QString &name, const QString &error) {
    spdConnect->setChecked(false);
    showNotice(QStringLiteral("Port %1 came back but could not be opened: %2").arg(name, error));
}

bool TfrmTerm::portFreeToReopen() const {
    // An upload or a load reopened under would go on as if nothing had happened.
    const TVaXModem *load = windows_.frmLoader->VaXModem2;
    if (windows_.frmXModem->transferRunning() || load->TransferRunning() || load->Comm() == VaComm1)
        return false;
    return !closing_ && btnCancel->isHidden() && !windows_.frmLoader->loadInProgress();
}

void TfrmTerm::showNotice(const QString &text) {
    if (ansi_) {
        feedAnsiTerminal(); // the cursor as what came so far leaves it
        const QByteArray lineStart = ansi_->cursorColumn() > 0 ? QByteArrayLiteral("\r\n") : QByteArray();
        showOnAnsiTerminal(lineStart + '[' + text.toUtf8() + "]\r\n");
        return;
    }
    const QByteArray shown = terminalText();
    const QByteArray lineStart = shown.isEmpty() || shown.endsWith('\n') ? QByteArray() : QByteArrayLiteral("\r\n");
    showText(lineStart + '[' + text.toLocal8Bit() + "]\r\n");
}
