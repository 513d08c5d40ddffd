// The binary upload of the main window: a file sent unchanged, each byte only once the board
// asserts CTS.

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <stdexcept>

#include "cts_gated_send.h"
#include "nerva_com.h"
#include "term_upload_host.h"
#include "upload_steps.h"

void TfrmTerm::SendBinary1Click() {
    if (chooseUploadFile())
        SendBinaryFile();
}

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
    const session::Running upload = session_.begin(session::Activity::Upload);
    ProgressBar1->show();
    btnCancel->show();
    const AtEnd end([this] {
        ProgressBar1->hide();
        btnCancel->hide();
        ProgressBar1->setValue(0);
        session_.clearCancel();
    });
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(int(qMin<qint64>(file.size(), INT_MAX)));
    session_.clearCancel();
    TermUploadHost host(*this, session_);
    upload::sendGatedByCts(host, file);
}
