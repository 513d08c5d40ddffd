#pragma once
// The XModem component: one file, the protocol chosen by the receiver's start request.

#include <QString>

#include <atomic>
#include <mutex>

#include "xymodem_component.h"

class TVaXModem final : public TVaXYModem {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

public:
    explicit TVaXModem(QObject *parent = nullptr);
    ~TVaXModem() override;

    // The file to send, or the file to receive into; read when a transfer begins.
    QString FileName() const;
    void SetFileName(const QString &name);
    // Which start request a receiving transfer sends; a sender follows the peer's request.
    TVaXProtocol Protocol() const { return protocol_; }
    void SetProtocol(TVaXProtocol protocol) { protocol_ = protocol; }

protected:
    TVaProtocolThread *CreateWorker() override;

private:
    mutable std::mutex fileNameLock_; // the worker reads the name while a caller may set it
    QString fileName_;
    std::atomic<TVaXProtocol> protocol_{TVaXProtocol::XModem};
};
