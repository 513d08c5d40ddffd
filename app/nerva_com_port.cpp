// Port choice and line control of the main window.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <algorithm>

#include "nerva_com.h"
#include "integer_conversion.h"
#include "va_comm.h"
#include "terminal_view.h"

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

void TfrmTerm::RefreshPorts1Click() {
    QStringList ports;
    TVaComm::ListPorts(ports);
    // "<none>" stays first whatever the sort says; a device path would sort before it.
    std::sort(ports.begin(), ports.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    cboPort->clear();
    cboPort->addItem(kNoPort);
    cboPort->addItems(ports);
    cboPort->setCurrentIndex(-1);
    // The list opens as wide as its longest name needs, however narrow the box.
    int widest = 0;
    for (int i = 0; i < cboPort->count(); ++i)
        widest = qMax(widest, cboPort->view()->fontMetrics().horizontalAdvance(cboPort->itemText(i)));
    const int frame = 2 * cboPort->view()->frameWidth();
    const int scrollBar = cboPort->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    constexpr int kItemMargins = 16; // the item's padding and focus frame
    cboPort->view()->setMinimumWidth(widest + frame + scrollBar + kItemMargins);
}

void TfrmTerm::spdConnectClick() {
    if (VaComm1->Active()) {
        VaComm1->Close();
        spdConnect->setChecked(false);
        return;
    }
    if (VaComm1->PortName().isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral("Select a port first"));
        spdConnect->setChecked(false);
        return;
    }
    VaComm1->Open();
    spdConnect->setChecked(true);
    reSetAll();
    mmoTerm->setFocus();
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
        VaComm1->Close();
        spdConnect->setChecked(false);
        VaComm1->SetPortName(name);
        VaComm1->Open();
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
    VaComm1->Close();
    VaComm1->Open();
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
