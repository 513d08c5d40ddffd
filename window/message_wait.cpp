#include "message_wait.h"

#include <QCoreApplication>
#include <QTimer>

namespace window {

void processPendingMessages() { QCoreApplication::processEvents(); }

void waitForMessages(int boundMs) {
    // The timer's own event ends the wait at the bound when nothing else comes first.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(boundMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace window
