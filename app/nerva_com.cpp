#include "nerva_com.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "ansi_screen.h"
#include "ansi_terminal.h"
#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "about.h"
#include "loader_dialog.h"
#include "va_comm.h"
#include "terminal_document.h"
#include "terminal_view.h"

TfrmTerm::TfrmTerm(NervaWindows &windows, window::UserDialogs &dialogs, comm::DeviceFactory makeDevice)
    : VaComm1(new TVaComm(std::move(makeDevice), this)), windows_(windows), dialogs_(dialogs),
      guard_(dialogs, this) {
    buildLayout();
    setUpDisplay();
    connectHandlers();
    FormCreate();
}

TfrmTerm::~TfrmTerm() {
    // The window's own destruction moves the focus out of the boxes, and a box then reports
    // the text typed into it as a choice: no handler runs for that any more.
    disconnect(typingEnds_);
    for (QComboBox *box : {cboPort, cboBaudRate, cboStopBits, cboDataBits}) {
        box->disconnect(this);
        box->lineEdit()->disconnect(this);
    }
    // FormDestroy
    if (VaComm1->Active())
        VaComm1->Close();
}

void TfrmTerm::connectCheckItem(QAction *item, void (TfrmTerm::*handler)()) {
    // The menu flips a checkable item before it reports the click; undo that so that the
    // handler alone inverts the mark.
    guard_.connect(item, &QAction::triggered, [this, item, handler] {
        item->setChecked(!item->isChecked());
        (this->*handler)();
    });
}

void TfrmTerm::connectHandlers() {
    guard_.connect(ToolButton3, &QToolButton::clicked, [this] { Settings1Click(); });
    guard_.connect(exttransfer1, &QAction::triggered, [this] { Settings1Click(); });
    guard_.connect(ToolButton6, &QToolButton::clicked, [this] { SendxClick(); });
    guard_.connect(Sendx, &QAction::triggered, [this] { SendxClick(); });
    guard_.connect(About1, &QAction::triggered, [this] { About1Click(); });
    guard_.connect(BinaryConvertParams1, &QAction::triggered, [this] { BinaryConvertParams1Click(); });
    guard_.connect(ToolButton11, &QToolButton::clicked, [this] { ToolButton11Click(); });
    guard_.connect(ToolButton12, &QToolButton::clicked, [this] { ToolButton12Click(); });

    guard_.connect(spdConnect, &QToolButton::clicked, [this] { spdConnectClick(); });
    guard_.connect(cboPort, &QComboBox::activated, [this] { cboPortChange(); });
    guard_.connect(cboBaudRate, &QComboBox::activated, [this] { cboBaudRateChange(); });
    guard_.connect(cboBaudRate->lineEdit(), &QLineEdit::textEdited, [this] {
        typedInto_ = cboBaudRate;
        cboBaudRateChange();
    });
    guard_.connect(cboPort->lineEdit(), &QLineEdit::textEdited, [this] { portTyped_ = true; });
    guard_.connect(cboPort->lineEdit(), &QLineEdit::editingFinished, [this] { cboPortEdited(); });
    // Typing ends when the focus moves on within this window; a report or a dialog meanwhile
    // (another window) leaves the box being typed into.
    typingEnds_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (typedInto_ && now && now->window() == this && now != typedInto_->lineEdit())
            typedInto_ = nullptr;
    });
    guard_.connect(cboStopBits, &QComboBox::activated, [this] { cboStopBitsChange(); });
    guard_.connect(cboDataBits, &QComboBox::activated, [this] { cboDataBitsChange(); });
    guard_.connect(RefreshPorts1, &QAction::triggered, [this] { RefreshPorts1Click(); });
    connectCheckItem(HWFlow1, &TfrmTerm::HWFlow1Click);
    connectCheckItem(DTRlow1, &TfrmTerm::DTRlow1Click);
    guard_.connect(Reset1, &QAction::triggered, [this] { Reset1Click(); });
    guard_.connect(ToolButton4, &QToolButton::clicked, [this] { Reset1Click(); });

    guard_.connect(ToolButton1, &QToolButton::clicked, [this] { SendText1Click(); });
    guard_.connect(SendText1, &QAction::triggered, [this] { SendText1Click(); });
    guard_.connect(ToolButton2, &QToolButton::clicked, [this] { ResendText1Click(); });
    guard_.connect(ResendText1, &QAction::triggered, [this] { ResendText1Click(); });
    guard_.connect(CancelSend1, &QAction::triggered, [this] { CancelSend1Click(); });
    guard_.connect(btnCancel, &QPushButton::clicked, [this] { CancelSend1Click(); });
    guard_.connect(ToolButton8, &QToolButton::clicked, [this] { SendBinary1Click(); });
    guard_.connect(SendBinary1, &QAction::triggered, [this] { SendBinary1Click(); });
    guard_.connect(ToolButton9, &QToolButton::clicked, [this] { ToolButton9Click(); });

    guard_.connect(VaComm1, &TVaComm::OnRxChar, [this] { VaComm1RxChar(); });
    connectPortWatch();
    connectLogHandlers();
    mmoTerm->onKeyPress = [this](char &key) { guard_.run([&] { mmoTermKeyPress(key); }); };
    guard_.connect(Clearscreen1, &QAction::triggered, [this] { Clearscreen1Click(); });
    guard_.connect(Font1, &QAction::triggered, [this] { Font1Click(); });
    guard_.connect(Background1, &QAction::triggered, [this] { Background1Click(); });
    connectCheckItem(Echo1, &TfrmTerm::Echo1Click);
    connectCheckItem(mnuCtrl, &TfrmTerm::mnuCtrlClick);
    connectCheckItem(mnuAnsi, &TfrmTerm::mnuAnsiClick);
    mmoTerm->onPaste = [this](const QString &text) {
        bool taken = true;
        guard_.run([&] { taken = pasteAsTyped(text); });
        return taken;
    };
    mmoTerm->onResize = [this] { guard_.run([this] { resizeAnsiScreen(); }); };
}

void TfrmTerm::FormCreate() {
    cboBaudRate->addItems(baudRates());
    cboBaudRate->setCurrentIndex(1);
    RefreshPorts1Click();
    cboPort->setCurrentIndex(cboPort->count() > 1 ? 1 : -1);
    cboStopBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    cboStopBits->setCurrentIndex(1);
    cboDataBits->addItems({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                           QStringLiteral("8")});
    cboDataBits->setCurrentIndex(4);
    firstActivation_ = true;
}

void TfrmTerm::FormActivate() {
    if (firstActivation_) {
        // Cleared first: a start-up that fails is reported once. Retrying it on the next
        // activation would bring the report back after every OK, with no way out.
        firstActivation_ = false;
        getSettings();
        applyLogStartLine();
        applyStartLine();
    }
    // A box being typed into keeps the focus and its caret, also when the window comes back
    // from a report about what was typed: the next key goes on into the box.
    if (!typedInto_)
        mmoTerm->setFocus();
    if (!ansi_) // the ANSI screen's caret is the board's cursor
        showText(QByteArrayLiteral(" \b")); // cancels out: only the caret goes to the end
    for (QComboBox *box : {cboBaudRate, cboStopBits, cboDataBits})
        if (box != typedInto_)
            box->lineEdit()->setCursorPosition(0);
    session_.setTextUploadActive(false);
    VaComm1->SetOutCtsFlow(HWFlow1->isChecked());
}

void TfrmTerm::closeEvent(QCloseEvent *event) {
    // FormClose: the port first, then the settings; the program ends with this window, and
    // an upload waiting meanwhile ends its wait.
    if (closing_) {
        // Asked again while the first close still runs (its settings report is up): that
        // close ends the program once the report is answered.
        event->ignore();
        return;
    }
    closing_ = true;
    guard_.run([this] {
        closePort();
        stopLog();
        WriteSettings();
    });
    QMainWindow::closeEvent(event);
    emit closed();
}

void TfrmTerm::FormResize() {
    staBar1Panel0->setFixedWidth(qMax(0, frameGeometry().width() - 130));
    staBar1Panel1->setFixedWidth(120);
    btnCancel->move(0, btnCancel->y());
    ProgressBar1->move(btnCancel->x() + btnCancel->width() + 2, ProgressBar1->y());
}

bool TfrmTerm::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate)
        guard_.run([this] { FormActivate(); });
    return QMainWindow::event(event);
}

void TfrmTerm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    guard_.run([this] { FormResize(); });
}

void TfrmTerm::placeBeside(QWidget *dialog) const {
    const QRect me = frameGeometry();
    dialog->move(me.left() + me.width() / 2, me.top() + me.height() / 4);
}

void TfrmTerm::Settings1Click() {
    TfrmTransfer *dialog = windows_.frmTransfer;
    placeBeside(dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TfrmTerm::SendxClick() {
    TfrmXModem *dialog = windows_.frmXModem;
    if (dialog->shownBefore()) // its first showing centres it on the screen
        dialog->move(frameGeometry().topLeft() + QPoint(50, 50));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TfrmTerm::BinaryConvertParams1Click() {
    TfrmLoader *dialog = windows_.frmLoader;
    placeBeside(dialog);
    // A load started by Resend waits below this handler: the dialog's own loop would hold it.
    if (session_.running(session::Activity::Load)) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    dialog->exec();
}

void TfrmTerm::ToolButton11Click() { BinaryConvertParams1Click(); }

void TfrmTerm::ToolButton12Click() { windows_.frmLoader->cmdOkClick(); }

void TfrmTerm::About1Click() { windows_.AboutBox->show(); }
