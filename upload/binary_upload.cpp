// The binary upload of the main window: a file sent unchanged, each byte only once the board
// asserts CTS.

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <stdexcept>

#include "nerva_com.h"
#include "upload_steps.h"
#include "va_comm.h"
#include "window/message_wait.h"

void TfrmTerm::SendBinary1Click() {
    const QString file = dialogs_.openFileName(this, uploadFileFilter(), dlgOpenFilterIndex, dlgOpenInitialDir);
    if (file.isEmpty())
        return;
    // The panel's text is where SendBinaryFile finds the path, so it must be set first.
    staBar1Panel0->setText(file);
    SendBinaryFile();
}

// Sends the file already named in the panel, without asking for one.
void TfrmTerm::ToolButton9Click() { SendBinaryFile(); }

void TfrmTerm::SendBinaryFile() {
    if (staBar1Panel0->text().isEmpty()) {
        dialogs_.showMessage(this, QStringLiteral(" ** no File selected to send **"));
        return;
    }
    // Reading is all the upload does, so a read-only file can be sent too.
    QFile file(staBar1Panel0->text());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const qint64 size = file.size();
    ProgressBar1->show();
    btnCancel->show();
    // The returns in the loop below do no cleanup of their own; closing the file and resetting the
    // display and the cancel flag are gathered here.
    const AtEnd end([this, &file] {
        file.close();
        ProgressBar1->hide();
        btnCancel->hide();
        ProgressBar1->setValue(0);
        SendCancelled = 0;
    });
    ProgressBar1->setValue(0);
    // The bar counts in int, so a size of 3000000000 is capped at 2147483647.
    ProgressBar1->setMaximum(int(qMin<qint64>(size, INT_MAX)));
    SendCancelled = 0;

    while (!file.atEnd()) {
        char byte;
        if (file.read(&byte, 1) != 1)
            throw std::runtime_error(file.errorString().toStdString());
        // An interrupt during this wait leaves the byte just read unsent.
        while (!VaComm1->CtsOn()) {
            waitForMessages();
            if (uploadInterrupted())
                return;
        }
        VaComm1->WriteChar(byte);
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        // With CTS steadily on, this is the loop's only chance to handle a click on Cancel.
        processPendingMessages();
        if (uploadInterrupted())
            return;
    }
}
