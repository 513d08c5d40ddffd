// Received text, the display commands and the keyboard of the main window.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include "ansi_screen.h"
#include "ansi_terminal.h"
#include "text_transfer_dialog.h"
#include "nerva_com.h"
#include "integer_conversion.h"
#include "va_comm.h"
#include "terminal_document.h"
#include "terminal_view.h"

namespace {
// Received pieces are collected and painted at most this often; what the terminal then
// holds is exactly what showing each piece in turn gives.
constexpr int kPaintIntervalMs = 20;
constexpr qsizetype kRxHistoryLimit = 2400;
} // namespace

void TfrmTerm::setUpDisplay() {
    document_ = std::make_unique<TerminalDocument>(*mmoTerm);
    display_.setLength(document_->text().size());
    paintTimer_ = new QTimer(this);
    paintTimer_->setSingleShot(true);
    guard_.connect(paintTimer_, &QTimer::timeout, [this] { paintDisplay(); });
    mmoTerm->beforeLocalEdit = [this] { paintDisplay(); };
}

display::DisplayOptions TfrmTerm::displayOptions() const {
    display::DisplayOptions options;
    options.showControlChars = mnuCtrl->isChecked();
    options.addLF = windows_.frmTransfer->chkAddLF->isChecked();
    options.addCR = windows_.frmTransfer->chkAddCR->isChecked();
    options.textUploadActive = session_.textUploadActive();
    options.waitCharCode = [this] { return settings::toInteger(windows_.frmTransfer->txtEolChar->text()); };
    return options;
}

void TfrmTerm::syncDisplayLength() {
    // The user changed the text area (typing while the port is closed, paste): what was
    // pending goes onto the changed text, and the display goes on from its new length.
    if (document_->changedLocally()) {
        document_->apply(display_.takeEdit());
        display_.setLength(document_->text().size());
    }
}

void TfrmTerm::paintDisplay() {
    paintTimer_->stop();
    if (ansiScreen_) {
        feedAnsiTerminal();
        ansiScreen_->paint();
    } else {
        document_->apply(display_.takeEdit());
        applyHexRows();
    }
    lastPaint_.start();
}

// Text after a quiet spell (the echo of a key) is painted at once; while text keeps coming,
// paints are held to one an interval, which is what keeps a flood cheap.
void TfrmTerm::schedulePaint() {
    if (paintTimer_->isActive())
        return;
    const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : kPaintIntervalMs;
    if (since >= kPaintIntervalMs)
        paintDisplay();
    else
        paintTimer_->start(int(kPaintIntervalMs - since));
}

void TfrmTerm::showText(const QByteArray &text) {
    if (ansi_) {
        showOnAnsiTerminal(text);
        return;
    }
    syncDisplayLength();
    display_.showText(text, displayOptions());
    schedulePaint();
}

void TfrmTerm::showRxText(const QByteArray &text) {
    if (ansi_) {
        showOnAnsiTerminal(text);
        return;
    }
    syncDisplayLength();
    display_.showRxText(text, displayOptions());
    schedulePaint();
}

QByteArray TfrmTerm::terminalText() {
    paintDisplay();
    return document_->text();
}

void TfrmTerm::VaComm1RxChar() {
    const QByteArray piece = VaComm1->ReadText();
    logReceived(piece);
    session_.RxHistory += piece;
    const bool holdLine = HWFlow1->isChecked();
    if (holdLine)
        VaComm1->SetRTS(false);
    if (!session_.textUploadActive()) {
        showReceived(piece);
        spotAnsiSequences(piece);
    }
    if (session_.RxHistory.size() > kRxHistoryLimit)
        session_.RxHistory.clear();
    if (holdLine)
        VaComm1->SetRTS(true);
}

void TfrmTerm::writeToCom(const QByteArray &text) {
    // One block puts the same bytes on the line in the same order as one write a byte would,
    // and wakes the port's writer once instead of once a byte.
    VaComm1->WriteText(text);
    logSent(text);
}

void TfrmTerm::mmoTermKeyPress(char &key) {
    if (!VaComm1->Active())
        return; // the text area inserts the character itself
    const char typed = key;
    key = 0; // sent, or refused by the port (a full output queue): never inserted here
    VaComm1->WriteChar(typed);
    logSent(QByteArrayView(&typed, 1));
    if (Echo1->isChecked())
        showText(QByteArray(1, typed));
}

void TfrmTerm::Clearscreen1Click() {
    if (ansiScreen_) {
        feedAnsiTerminal(); // its modes count from here on; its text goes with the screen
        ansiScreen_->clear();
        return;
    }
    syncDisplayLength();
    display_.clear();
    hexViewCleared();
    paintDisplay();
}

void TfrmTerm::Echo1Click() { Echo1->setChecked(!Echo1->isChecked()); }

void TfrmTerm::mnuCtrlClick() { mnuCtrl->setChecked(!mnuCtrl->isChecked()); }

QColor TfrmTerm::terminalBackground() const { return mmoTerm->palette().color(QPalette::Base); }

void TfrmTerm::setTerminalBackground(const QColor &colour) {
    QPalette colours = mmoTerm->palette();
    colours.setColor(QPalette::Base, colour);
    mmoTerm->setPalette(colours);
}

QColor TfrmTerm::terminalFontColour() const { return mmoTerm->palette().color(QPalette::Text); }

void TfrmTerm::setTerminalFontColour(const QColor &colour) {
    QPalette colours = mmoTerm->palette();
    colours.setColor(QPalette::Text, colour);
    mmoTerm->setPalette(colours);
}

void TfrmTerm::Font1Click() {
    // The dialog starts from the face actually shown, not a stored name the system lacks.
    if (const auto font = dialogs_.chooseFont(this, mmoTerm->fontInUse()))
        mmoTerm->setFont(*font);
}

void TfrmTerm::Background1Click() {
    if (const auto colour = dialogs_.chooseColour(this, terminalBackground()))
        setTerminalBackground(*colour);
}
