#pragma once
// The XModem block exchange on the worker thread: sending a file block by block, receiving
// one, the start request that chooses the mode, and the CAN pair that cancels.
//
// Modes, chosen by the receiver's start request for the whole transfer:
//   NAK  128-byte blocks (SOH), 8-bit checksum, each block answered by ACK or NAK
//   "C"  1024-byte blocks (STX), CRC-16, each block answered by ACK or NAK
//   "G"  1024-byte blocks (STX), CRC-16, streamed without answers
// A receiver takes either block size in any mode, by the block's first byte.

#include <QString>

#include "protocol_thread.h"

namespace xmodem {
inline constexpr quint8 SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;
inline constexpr quint8 RequestCrc = 'C', RequestStreaming = 'G';
} // namespace xmodem

class TVaXYModemThread : public TVaProtocolThread {
public:
    using TVaProtocolThread::TVaProtocolThread;

    // The name under which a file is received when `name` exists: "-1", "-2", ... before the
    // extension, the first that does not exist.
    static QString UniqueFileName(const QString &name);

protected:
    void CancelTransfer() override;

    void SendFile(const QString &name);
    // `expectedSize` 0 writes every block whole, padding included.
    void ReceiveFile(const QString &name, int expectedSize, quint8 startRequest);

private:
    quint8 WaitForStartRequest();
    void SendBlock(int number, int size, quint8 mode);
    void SendEndOfFile();
    int ReceiveBlock(quint8 expectedNumber, quint8 mode);
    struct BlockBody {
        int number = -1;
        bool wellFormed = false; // the number's complement matches
        bool checkOk = false;
    };
    bool ReadBlockBody(int size, quint8 mode, BlockBody &body);
    bool ReadBlockBytes(quint8 *into, int count);
    int ReadInBlockOrCancel();
    void ClearBlock();
    // ReadByte for every place but SendBlock: the abort mark cancels the transfer.
    int ReadOrCancel();

    void SignalFileInfo(const QString &name, int size);
    void SignalPacket(int packet, int byteCount);
    void DoFileInfo();
    void DoPacketEvent();

    quint8 block_[1024] = {};
    // A block as it is on the line: header, number, complement, data, check value. The
    // sender builds it here, the receiver reads into it.
    quint8 frame_[3 + 1024 + 2] = {};
    int packet_ = 0;
    int byteCount_ = 0;
    QString fileInfoName_;
    int fileInfoSize_ = 0;
    // Number of the block last written, so that its repeat (its ACK was lost) is recognised.
    int lastAcceptedNumber_ = -1;
};
