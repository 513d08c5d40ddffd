#include "term_upload_host.h"

#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTimer>

#include "nerva_com.h"
#include "va_comm.h"
#include "message_wait.h"

void TermUploadHost::writeToPort(const QByteArray &bytes) { term_.writeToCom(bytes); }
bool TermUploadHost::ctsOn() { return term_.VaComm1->CtsOn(); }
void TermUploadHost::waitForMessages() { window::waitForMessages(); }
void TermUploadHost::processPendingMessages() { window::processPendingMessages(); }
bool TermUploadHost::cancelRequested() const { return term_.SendCancelled == 1; }
void TermUploadHost::clearCancel() { term_.SendCancelled = 0; }
bool TermUploadHost::closing() const { return term_.closing(); }
bool TermUploadHost::portLost() const { return term_.VaComm1->DeviceLost(); }
QByteArray &TermUploadHost::received() { return term_.RxHistory; }
void TermUploadHost::showReceived(const QByteArray &text) { term_.showRxText(text); }
void TermUploadHost::setLinesGoing(bool going) { term_.TextUploadActive = going; }

void TermUploadHost::restartTicks() {
    term_.WaitTicks = 0;
    if (!term_.Timer1->isActive())
        term_.Timer1->start();
}

std::int32_t TermUploadHost::ticks() const { return term_.WaitTicks; }
void TermUploadHost::stopTicks() { term_.Timer1->stop(); }
void TermUploadHost::setProgress(qint64 value) { term_.ProgressBar1->setValue(int(qMin<qint64>(value, INT_MAX))); }

void TermUploadHost::promptOverdue(int promptChar) {
    // Past the upload's hold on the display, which drops a text holding the character.
    const QScopedValueRollback<bool> shown(term_.TextUploadActive, false);
    term_.showNotice(QStringLiteral("The upload waits for character %1 after each line; "
                                    "it is set in Settings > Text transfer")
                         .arg(promptChar));
}
