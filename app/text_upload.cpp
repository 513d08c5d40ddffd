// The text upload of the main window: a program text sent line by line, paced by a delay or
// by the board's prompt character, after a command chosen by the file's type.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "integer_conversion.h"
#include "nerva_com.h"
#include "term_upload_host.h"
#include "text_file_lines.h"
#include "text_pacing.h"
#include "text_transfer_dialog.h"
#include "upload_steps.h"
#include "va_comm.h"

namespace {
// The line pacing as the text transfer dialog's controls give it now.
upload::TextPacing linePacingFrom(const TfrmTransfer &options) {
    upload::TextPacing pacing;
    // The mask keeps the low eight bits, so 6 stays 6 and 262 also becomes 6. With the box
    // unticked the field keeps the default of TextPacing.
    if (options.chkEolChar->isChecked())
        pacing.promptChar = settings::toInteger(options.txtEolChar->text()) & 0xFF;
    // A negative entry counts as no delay: -5 becomes 0.
    if (options.chkEolDel->isChecked())
        pacing.lineDelayMs = qMax(0, settings::toInteger(options.txtEolDel->text()));
    return pacing;
}

// With the transfer options off the result is a default-constructed command, whatever the rows
// hold.
upload::FileTypeCommand commandFrom(const TfrmTransfer &options, const QString &file) {
    if (!options.chkXferOpt->isChecked())
        return {};
    QList<upload::FileTypeRow> rows;
    for (const TfrmTransfer::TransferRow &row : options.transferRows())
        rows.append({row.file->text(), row.send->text(), row.wait->text()});
    return upload::fileTypeCommandFor(file, rows);
}
} // namespace

bool TfrmTerm::chooseUploadFile() {
    const QString file = dialogs_.openFileName(
        this, QStringLiteral("All Files|*.*|BASIC|*.bas|Hex Files|*.hex|Forth Files|*.fth"), dlgOpenFilterIndex,
        dlgOpenInitialDir);
    if (file.isEmpty())
        return false;
    // The status bar panel is where the chosen name is kept: SendTextFile() and ResendText1Click()
    // read it back from there. A cancelled choice returns earlier and leaves the previous name in
    // place.
    staBar1Panel0->setText(file);
    return true;
}

void TfrmTerm::SendText1Click() {
    if (chooseUploadFile())
        SendTextFile();
}

void TfrmTerm::ResendText1Click() {
    if (staBar1Panel0->text().isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral("No file to send"));
        return;
    }
    SendTextFile();
}

void TfrmTerm::CancelSend1Click() { session_.requestCancel(); }

// Checks the name itself, so it does not rely on its callers having done so.
void TfrmTerm::SendTextFile() {
    const QString file = staBar1Panel0->text();
    if (file.isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral(" ** no File selected to send **"));
        return;
    }
    const QByteArrayList lines = upload::readTextFileLines(file);
    // Must be a named local so that it lives until the function returns. Locals are destroyed in
    // reverse order, so `end` goes before it.
    const session::Running upload = session_.begin(session::Activity::Upload);
    ProgressBar1->show();
    btnCancel->show();
    const AtEnd end([this] {
        ProgressBar1->hide();
        btnCancel->hide();
    });
    ProgressBar1->setValue(0);
    // An empty file gives a maximum of 0, which QProgressBar shows as a busy indicator.
    ProgressBar1->setMaximum(int(lines.size()));
    // Drops a cancel request left from before, which would otherwise count against this upload.
    session_.clearCancel();
    // Pacing is copied from the dialog here, so later edits of the prompt or delay do not alter
    // this copy.
    upload::TextPacing pacing = linePacingFrom(*windows_.frmTransfer);
    if (!VaComm1->Active()) {
        dialogs_.showMessage(this, QStringLiteral("You need to open a com port first"));
        return;
    }
    pacing.command = commandFrom(*windows_.frmTransfer, file);
    TermUploadHost host(*this, session_);
    upload::sendTextLines(host, pacing, lines);
}
