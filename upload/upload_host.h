#pragma once
// What an upload needs of the window that runs it. The uploads run inside a handler of the
// user-interface thread and keep the window alive by serving its messages between steps; the
// window implements this, and tests implement it without any window. The port's writes, the
// waits, the received text and the ticks are what every host on the port gives
// (session::PortHost).

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>

#include "port_host.h"

class UploadHost : public session::PortHost {
public:
    virtual bool ctsOn() = 0;

    // waitForMessages serves the next messages as they come and returns after a short bound;
    // processPendingMessages serves what is waiting and returns at once.
    virtual void processPendingMessages() = 0;

    // Why an upload stops early: the user's Cancel (which the upload may clear), the window
    // closing, the port's device gone (the port has reported that itself).
    virtual bool cancelRequested() const = 0;
    virtual void clearCancel() = 0;
    virtual bool closing() const = 0;
    virtual bool portLost() const = 0;

    // The display of what the board sent (received()) once a line is done.
    virtual void showReceived(const QByteArray &text) = 0;
    // Received text is kept back from the screen while the lines go out.
    virtual void setLinesGoing(bool going) = 0;

    // The ticks run from restartTicks until stopTicks.
    virtual void stopTicks() = 0;

    virtual void setProgress(qint64 value) = 0;
    // The prompt character `promptChar` has not come for a while after a line.
    virtual void promptOverdue(int promptChar) = 0;
};

namespace upload {

enum class UploadEnd { Done, Interrupted };

// Cancel, the window closing or the port's device gone: an upload's waits end.
inline bool uploadInterrupted(const UploadHost &host) {
    return host.cancelRequested() || host.closing() || host.portLost();
}

} // namespace upload
