/*
 * Keeps a list of file names and a folder under one lock, emits file notes and completions as
 * signals, and creates the worker.
 */
#include "ymodem_component.h"

#include "ymodem_thread.h"

TVaYModem::TVaYModem(QObject *parent) : TVaXYModem(parent) {}

// The worker's owner is a whole TVaYModem only until this body ends.
TVaYModem::~TVaYModem() { ShutDownWorker(); }

QStringList TVaYModem::FileNames() const {
    std::lock_guard lock(namesLock_);
    // The copy is made under the lock, so a later SetFileNames leaves the caller's list unchanged.
    return fileNames_;
}

void TVaYModem::SetFileNames(const QStringList &names) {
    std::lock_guard lock(namesLock_);
    fileNames_ = names;
}

QString TVaYModem::Folder() const {
    std::lock_guard lock(namesLock_);
    return folder_;
}

void TVaYModem::SetFolder(const QString &folder) {
    std::lock_guard lock(namesLock_);
    folder_ = folder;
}

void TVaYModem::DoFileNote(const QString &text) {
    if (!Destroying())
        emit OnFileNote(this, text);
}

void TVaYModem::DoFileDone(const QString &name, qint64 size) {
    if (!Destroying())
        emit OnFileDone(this, name, size);
}

TVaProtocolThread *TVaYModem::CreateWorker() { return new TVaYModemThread(this); }
