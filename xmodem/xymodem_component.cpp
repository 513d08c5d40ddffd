/*
 * Passes the worker's reports on as signals, unless Destroying() holds.
 */
#include "xymodem_component.h"

#include <QMetaMethod>

void TVaXYModem::DoFileInfo(const QString &name, int size) {
    if (!Destroying())
        emit OnFileInfo(this, name, size);
}

bool TVaXYModem::HasPacketHandler() const {
    // Looked up once: C++ lets one thread initialise it while others wait.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TVaXYModem::OnPacketEvent);
    return isSignalConnected(signal);
}

void TVaXYModem::DoPacketEvent(int packet, int byteCount) {
    if (!Destroying())
        emit OnPacketEvent(this, packet, byteCount);
}
