// The text upload of the main window: a program text sent line by line, paced by a delay or
// by the board's prompt character, after a command chosen by the file's type.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "text_transfer_dialog.h"
#include "integer_conversion.h"
#include "nerva_com.h"
#include "upload_steps.h"
#include "text_file_lines.h"
#include "va_comm.h"
#include "window/message_wait.h"

void TfrmTerm::SendText1Click() {
    const QString file = dialogs_.openFileName(this, uploadFileFilter(), dlgOpenFilterIndex, dlgOpenInitialDir);
    if (file.isEmpty())
        return;
    staBar1Panel0->setText(file);
    SendTextFile();
}

void TfrmTerm::ResendText1Click() {
    if (staBar1Panel0->text().isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral("No file to send"));
        return;
    }
    SendTextFile();
}

void TfrmTerm::CancelSend1Click() { SendCancelled = 1; }

void TfrmTerm::Timer1Timer() { ++WaitTicks; }

// A port whose device went away has been reported by the port itself; the upload just ends.
bool TfrmTerm::uploadInterrupted() const { return SendCancelled == 1 || closing_ || VaComm1->DeviceLost(); }

void TfrmTerm::SendTextFile() {
    if (staBar1Panel0->text().isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral(" ** no File selected to send **"));
        return;
    }
    const QByteArrayList lines = readTextFileLines(staBar1Panel0->text());
    ProgressBar1->show();
    btnCancel->show();
    const AtEnd end([this] {
        ProgressBar1->hide();
        btnCancel->hide();
        TextUploadActive = false;
    });
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(int(lines.size()));
    SendCancelled = 0;

    const TfrmTransfer &options = *windows_.frmTransfer;
    int waitChar = -1; // none
    if (options.chkEolChar->isChecked())
        waitChar = nerva::toInteger(options.txtEolChar->text()) & 0xFF;
    if (!sendFileCommand())
        return;

    TextUploadActive = true;
    RxHistory.clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        writeToCom(lines.at(i) + '\r');
        ProgressBar1->setValue(int(i));
        if (options.chkEolDel->isChecked())
            QThread::msleep(qMax(0, nerva::toInteger(options.txtEolDel->text())));
        if (waitChar >= 0) {
            for (;;) {
                waitForMessages();
                if (uploadInterrupted())
                    break;
                // Only the text up to its first NUL counts, so a wait for code 0 never ends.
                const qsizetype nul = RxHistory.indexOf('\0');
                const QByteArrayView seen = QByteArrayView(RxHistory).first(nul < 0 ? RxHistory.size() : nul);
                if (waitChar != 0 && seen.contains(char(waitChar)))
                    break;
            }
        }
        showRxText(RxHistory);
        RxHistory.clear();
        if (uploadInterrupted())
            break;
    }
}

bool TfrmTerm::sendFileCommand() {
    if (!VaComm1->Active()) {
        dialogs_.showMessage(this, QStringLiteral("You need to open a com port first"));
        return false;
    }
    const QByteArray key = fileTypeKey(staBar1Panel0->text());
    QByteArray command;
    int wait = 0;
    const TfrmTransfer &options = *windows_.frmTransfer;
    if (options.chkXferOpt->isChecked()) {
        for (const TfrmTransfer::TransferRow &row : options.transferRows()) {
            if (patternKey(row.file->text()) == key) {
                command = row.send->text().toLocal8Bit();
                wait = nerva::toInteger(row.wait->text());
            }
        }
    }
    if (command.size() > 1)
        writeToCom(command + '\r');
    WaitTicks = 0;
    if (!Timer1->isActive())
        Timer1->start();
    do
        waitForMessages();
    while (!(WaitTicks > wait / 10.0) && !closing_ && !VaComm1->DeviceLost());
    Timer1->stop();
    SendCancelled = 0;
    return !VaComm1->DeviceLost();
}
