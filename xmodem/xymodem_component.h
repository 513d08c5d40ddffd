#pragma once
// The base of the X- and YModem components: the events of a transfer of files.

#include <QString>

#include "va_protocol.h"

class TVaXYModem : public TVaProtocol {
    Q_OBJECT

public:
    using TVaProtocol::TVaProtocol;

signals:
    void OnFileInfo(QObject *Sender, const QString &Name, int Size);
    void OnPacketEvent(QObject *Sender, int Packet, int ByteCount);

private:
    friend class TVaXYModemThread;
    // Any thread: whether an OnPacketEvent handler is connected.
    bool HasPacketHandler() const;
    void DoFileInfo(const QString &name, int size);
    void DoPacketEvent(int packet, int byteCount);
};
