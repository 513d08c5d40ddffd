// The binary upload of the main window: a file sent unchanged, each byte only once the board
// asserts CTS.

#include <QElapsedTimer>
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
    staBar1Panel0->setText(file);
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
    const qint64 size = file.size();
    ProgressBar1->show();
    btnCancel->show();
    const AtEnd end([this, &file] {
        file.close();
        ProgressBar1->hide();
        btnCancel->hide();
        ProgressBar1->setValue(0);
        SendCancelled = 0;
    });
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(int(qMin<qint64>(size, INT_MAX)));
    SendCancelled = 0;

    // CTS is read before every byte; the bytes read while it stays on go to the port a run
    // at a time, and the bar and the window messages (Cancel) are served every few
    // milliseconds rather than after every byte.
    constexpr qint64 kChunk = 65536;
    constexpr qsizetype kRun = 256;
    constexpr qint64 kServeEveryMs = 5;
    QByteArray run;
    run.reserve(kRun);
    qint64 sent = 0;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        VaComm1->WriteText(run);
        sent += run.size();
        run.clear();
    };
    QElapsedTimer sinceServed;
    sinceServed.start();
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            throw std::runtime_error(file.errorString().toStdString());
        for (const char byte : chunk) {
            if (!VaComm1->CtsOn()) {
                flush(); // what was let through goes before the wait
                ProgressBar1->setValue(int(qMin<qint64>(sent, INT_MAX)));
                do {
                    waitForMessages();
                    if (uploadInterrupted())
                        return;
                } while (!VaComm1->CtsOn());
            }
            run.append(byte);
            if (run.size() == kRun)
                flush();
            if (sinceServed.elapsed() >= kServeEveryMs) {
                flush();
                ProgressBar1->setValue(int(qMin<qint64>(sent, INT_MAX)));
                processPendingMessages();
                if (uploadInterrupted())
                    return;
                sinceServed.restart();
            }
        }
    }
    flush();
    ProgressBar1->setValue(int(qMin<qint64>(sent, INT_MAX)));
}
