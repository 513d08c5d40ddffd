/*
 * Runs a one-file transfer in either direction, asking the owner for the file name as it starts.
 */
#include "xmodem_thread.h"

#include "xmodem_component.h"

namespace {
quint8 startRequestOf(TVaXProtocol protocol) {
    switch (protocol) {
    case TVaXProtocol::XModem1K:
        return xmodem::RequestCrc;
    case TVaXProtocol::XModemG:
        return xmodem::RequestStreaming;
    case TVaXProtocol::XModem:
        break;
    }
    // Outside the switch, so a value that matches no case also starts with NAK.
    return xmodem::NAK;
}
} // namespace

TVaXModemThread::TVaXModemThread(TVaXModem *owner) : TVaXYModemThread(owner), owner_(owner) {}

void TVaXModemThread::Upload() { SendFile(owner_->FileName()); }

void TVaXModemThread::Download() { ReceiveFile(owner_->FileName(), startRequestOf(owner_->Protocol())); }
