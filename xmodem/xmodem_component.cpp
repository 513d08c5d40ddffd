/*
 * Keeps the name of the one file to transfer under a lock and creates the worker.
 */
#include "xmodem_component.h"

#include "xmodem_thread.h"

TVaXModem::TVaXModem(QObject *parent) : TVaXYModem(parent) {}

// The worker reads this class's fields, which are gone after this body.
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
