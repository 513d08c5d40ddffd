#include "text_pacing.h"

#include <QThread>

namespace upload {

namespace {
// The board gets the command's wait before the first line; Cancel does not cut it short, and
// a Cancel given during it is forgotten.
bool sendCommand(UploadHost &host, const FileTypeCommand &command) {
    if (!command.command.isEmpty())
        host.writeToPort(command.command + '\r');
    host.restartTicks();
    do
        host.waitForMessages();
    while (!(host.ticks() > command.waitMs / 10.0) && !host.closing() && !host.portLost());
    host.stopTicks();
    host.clearCancel();
    return !host.portLost() && !host.closing();
}

bool promptSeen(const QByteArray &received, int promptChar) {
    // Only the text up to its first NUL counts, so a wait for code 0 never ends.
    const qsizetype nul = received.indexOf('\0');
    const QByteArrayView seen = QByteArrayView(received).first(nul < 0 ? received.size() : nul);
    return promptChar != 0 && seen.contains(char(promptChar));
}
} // namespace

UploadEnd sendTextLines(UploadHost &host, const TextPacing &pacing, const QByteArrayList &lines) {
    host.clearCancel();
    if (!sendCommand(host, pacing.command))
        return UploadEnd::Interrupted;
    struct LinesGoing {
        UploadHost &host;
        explicit LinesGoing(UploadHost &h) : host(h) { host.setLinesGoing(true); }
        ~LinesGoing() { host.setLinesGoing(false); }
    } going(host);
    host.received().clear();
    bool overdueTold = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        host.writeToPort(lines.at(i) + '\r');
        host.setProgress(i);
        if (pacing.lineDelayMs >= 0)
            QThread::msleep(pacing.lineDelayMs);
        if (pacing.promptChar >= 0) {
            host.restartTicks();
            for (;;) {
                host.waitForMessages();
                if (uploadInterrupted(host) || promptSeen(host.received(), pacing.promptChar))
                    break;
                // A board that never sends the character (another prompt) would leave the user
                // with a silent upload; the wait itself goes on.
                if (!overdueTold && host.ticks() > kPromptOverdueTicks) {
                    overdueTold = true;
                    host.promptOverdue(pacing.promptChar);
                }
            }
            host.stopTicks();
        }
        host.showReceived(host.received());
        host.received().clear();
        if (uploadInterrupted(host))
            return UploadEnd::Interrupted;
    }
    return UploadEnd::Done;
}

} // namespace upload
