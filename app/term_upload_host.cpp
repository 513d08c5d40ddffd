/*
 * Passes what an upload asks of its host on to the main window, its port component and the message
 * functions. Only promptOverdue does more, as it has to work around the display hold.
 */
#include "term_upload_host.h"

#include <QProgressBar>

#include "nerva_com.h"
#include "upload_steps.h"
#include "va_comm.h"
#include "message_wait.h"

void TermUploadHost::writeToPort(const QByteArray &bytes) { term_.writeToCom(bytes); }
bool TermUploadHost::ctsOn() { return term_.VaComm1->CtsOn(); }
void TermUploadHost::waitForMessages() { window::waitForMessages(); }
void TermUploadHost::processPendingMessages() { window::processPendingMessages(); }
bool TermUploadHost::closing() const { return term_.closing(); }
bool TermUploadHost::portLost() const { return term_.VaComm1->DeviceLost(); }
void TermUploadHost::showReceived(const QByteArray &text) { term_.showRxText(text); }
// The progress bar counts in int, so a larger value stops at INT_MAX and does not wrap.
void TermUploadHost::setProgress(qint64 value) { term_.ProgressBar1->setValue(int(qMin<qint64>(value, INT_MAX))); }

void TermUploadHost::promptOverdue(int promptChar) {
    // Past the upload's hold on the display, which drops a text holding the character.
    const bool held = portSession().textUploadActive();
    portSession().setTextUploadActive(false);
    // Restores the state found on entry, not a fixed true, so a notice without a hold does not
    // start one.
    const AtEnd holdAgain([this, held] { portSession().setTextUploadActive(held); });
    term_.showNotice(QStringLiteral("The upload waits for character %1 after each line; "
                                    "it is set in Settings > Text transfer")
                         .arg(promptChar));
}
