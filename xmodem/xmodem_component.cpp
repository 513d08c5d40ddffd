#include "va_protocol.h"

#include <QMetaMethod>

#include "xmodem_thread.h"

void TVaXYModem::DoFileInfo(const QString &name, int size) {
    if (!Destroying())
        emit OnFileInfo(this, name, size);
}

bool TVaXYModem::HasPacketHandler() const {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TVaXYModem::OnPacketEvent);
    return isSignalConnected(signal);
}

void TVaXYModem::DoPacketEvent(int packet, int byteCount) {
    if (!Destroying())
        emit OnPacketEvent(this, packet, byteCount);
}

TVaXModem::TVaXModem(QObject *parent) : TVaXYModem(parent) {}

TVaXModem::~TVaXModem() { ShutDownWorker(); }

QString TVaXModem::FileName() const {
    std::lock_guard lock(fileNameLock_);
    return fileName_;
}

void TVaXModem::SetFileName(const QString &name) {
    std::lock_guard lock(fileNameLock_);
    fileName_ = name;
}

TVaProtocolThread *TVaXModem::CreateWorker() { return new TVaXModemThread(this); }
