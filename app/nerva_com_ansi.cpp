// The main window's ANSI terminal mode: received text goes through the terminal's state, its
// screen is painted into the text area, keys are sent as a terminal sends them, and what the
// board asked for (a cursor position report) is answered.

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTimer>

#include "ansi_keys.h"
#include "ansi_screen.h"
#include "ansi_terminal.h"
#include "nerva_com.h"
#include "terminal_view.h"
#include "text_transfer_dialog.h"
#include "va_comm.h"

namespace {
// Pasted text as typed: each line end one CR, as Enter gives.
QString asTyped(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}
} // namespace

void TfrmTerm::mnuAnsiClick() {
    mnuAnsi->setChecked(!mnuAnsi->isChecked());
    setAnsiMode(mnuAnsi->isChecked());
}

void TfrmTerm::setAnsiMode(bool on) {
    if (on == bool(ansi_))
        return;
    paintDisplay(); // what waits is shown in the mode it came in
    if (on) {
        const QSize size = AnsiScreen::screenSize(*mmoTerm);
        ansi_ = std::make_unique<ansi::AnsiTerminal>(size.height(), size.width());
        ansiScreen_ = std::make_unique<AnsiScreen>(*mmoTerm, *ansi_);
        ansiScreen_->start();
        mmoTerm->onTerminalKey = [this](QKeyEvent *event) {
            guard_.run([&] { ansiKeyPress(*event); });
            return true; // the screen is the board's: no key edits it here
        };
    } else {
        // The designed display goes on from what the text area shows now.
        ansiScreen_.reset();
        ansi_.reset();
        mmoTerm->onTerminalKey = nullptr;
        mmoTerm->setCursorWidth(1);
    }
}

void TfrmTerm::resizeAnsiScreen() {
    if (!ansi_)
        return;
    const QSize size = AnsiScreen::screenSize(*mmoTerm);
    if (size == QSize(ansi_->columns(), ansi_->rows()))
        return;
    ansi_->resize(size.height(), size.width());
    schedulePaint();
}

void TfrmTerm::showOnAnsiTerminal(QByteArrayView bytes) {
    ansiWaiting_ += bytes;
    // While text keeps coming, what comes between two paints goes to the terminal in one
    // piece with the paint: a flood's lines then pass through to the history in bulk.
    if (!paintTimer_->isActive())
        feedAnsiTerminal();
    schedulePaint();
}

void TfrmTerm::feedAnsiTerminal() {
    if (ansiWaiting_.isEmpty())
        return;
    ansi_->setLineEndConversions(windows_.frmTransfer->chkAddLF->isChecked(),
                                 windows_.frmTransfer->chkAddCR->isChecked());
    ansi_->write(ansiWaiting_);
    ansiWaiting_.clear();
    // Answers (a cursor position report, the terminal's identity) go back at once: a shell
    // that asks waits for them.
    if (const QByteArray answer = ansi_->takeOutput(); !answer.isEmpty() && VaComm1->Active())
        VaComm1->WriteText(answer);
}

void TfrmTerm::sendAnsiTyped() {
    const QByteArray sent = ansi_->takeOutput();
    VaComm1->WriteText(sent);
    logSent(sent);
    // Echo shows what was typed; the keys that move the cursor or edit are the board's to act on.
    if (Echo1->isChecked() && !sent.contains('\x1b'))
        showOnAnsiTerminal(sent);
}

void TfrmTerm::ansiKeyPress(const QKeyEvent &event) {
    const AnsiKeyPress press = readAnsiKey(event);
    if (!VaComm1->Active() || (!press.key && press.text.isEmpty()))
        return; // nothing to send, or nowhere to send it
    if (press.key)
        ansi_->pressKey(*press.key, press.modifiers);
    else
        ansi_->typeText(press.text);
    sendAnsiTyped();
}

bool TfrmTerm::pasteAsTyped(const QString &text) {
    if (!VaComm1->Active())
        return bool(ansi_); // the designed text area pastes as an editor; the ANSI screen does not
    const QString typed = asTyped(text);
    if (ansi_) {
        ansi_->typeText(typed);
        sendAnsiTyped();
        return true;
    }
    QByteArray bytes; // the designed terminal sends and shows 8-bit characters only, as typing does
    bytes.reserve(typed.size());
    for (const QChar c : typed)
        if (c.unicode() < 0x100)
            bytes.append(char(c.unicode()));
    VaComm1->WriteText(bytes);
    logSent(bytes);
    if (Echo1->isChecked())
        showText(bytes);
    return true;
}

void TfrmTerm::spotAnsiSequences(const QByteArray &piece) {
    if (ansi_ || ansiHintShown_ || !csiSpotter_.feed(piece))
        return;
    ansiHintShown_ = true;
    showNotice(QStringLiteral("The board sends ANSI sequences: Settings > ANSI Terminal shows them as a terminal would"));
}
