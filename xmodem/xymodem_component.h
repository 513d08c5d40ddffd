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
    // A block went through: its number and the bytes of the file sent or received so far. Not
    // one for every block: blocks that went through while the user-interface thread was busy
    // are told by the latest of them alone. The pairs come in order, counts never going back,
    // and the last one before OnTransferEnd is the last block that went through.
    void OnPacketEvent(QObject *Sender, int Packet, int ByteCount);

private:
    friend class TVaXYModemThread;
    // Any thread: whether an OnPacketEvent handler is connected.
    bool HasPacketHandler() const;
    void DoFileInfo(const QString &name, int size);
    void DoPacketEvent(int packet, int byteCount);
};
