#pragma once
// The XModem block exchange on the worker thread: sending a file block by block, receiving
// one, the start request that chooses the mode, and the CAN pair that cancels.
//
// Modes, chosen by the receiver's start request for the whole transfer:
//   NAK  128-byte blocks (SOH), 8-bit checksum, each block answered by ACK or NAK
//   "C"  1024-byte blocks (STX), CRC-16, each block answered by ACK or NAK
//   "G"  1024-byte blocks (STX), CRC-16, streamed without answers
// A receiver takes either block size in any mode, by the block's first byte.
//
// A lost or damaged byte costs a time-out, not the transfer. The receiver asks again when
// no block comes within its re-request wait (the start request until a block has come,
// falling back from "C" to NAK when nothing answers; NAK after that); the sender sends
// its block or EOT again when no answer comes within Timeout, and takes a byte that is
// no answer for line noise. Before the first block is acknowledged a repeated start
// request asks for that block again. A "G" receiver whose sender waits after a block
// asks for it again, and once the sender repeats it, acknowledges every block as in "C".
// A stream cannot bring a block again: once blocks have come back to back, a damaged one
// ends it.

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
    // False when the receiver refused the first block, sent as 1K, twice.
    bool SendBlock(int number, int size, quint8 mode);
    void SendEndOfFile();
    int ReceiveBlock(quint8 expectedNumber);
    // The receiver's wait for a block, or for the rest of one, before it asks again.
    int ReRequestMs() const;
    // The receiver's "again": the start request until a block has come, NAK after.
    void AskAgain();
    struct BlockBody {
        int number = -1;
        bool wellFormed = false; // the number's complement matches
        bool checkOk = false;
    };
    bool ReadBlockBody(int size, BlockBody &body);
    bool ReadBlockBytes(quint8 *into, int count);
    void ClearBlock();
    // ReadByte for every place but SendBlock: the abort mark cancels the transfer.
    int ReadOrCancel();

    void SignalFileInfo(const QString &name, int size);
    void SignalPacket(int packet, int byteCount);
    void DoFileInfo();
    void DoPacketEvent(int packet, int byteCount) override;

    quint8 block_[1024] = {};
    // A block as it is on the line: header, number, complement, data, check value. The
    // sender builds it here, the receiver reads into it.
    quint8 frame_[3 + 1024 + 2] = {};
    QString fileInfoName_;
    int fileInfoSize_ = 0;
    // Number of the block last written, so that its repeat (its ACK was lost) is recognised.
    int lastAcceptedNumber_ = -1;
    // Receiving: what the line carries now (the start request's mode, until a fallback or a
    // sender that does not stream changes it), whether a block's first byte has come, how
    // many start requests went out, and whether a "G" receiver asked for a block again.
    quint8 receiveMode_ = xmodem::NAK;
    bool heardBlock_ = false;
    int startRequests_ = 0;
    bool askedStreamAgain_ = false;
    // A "G" receiver knows its sender streams once a block came behind another unasked;
    // until then a damaged block is asked for again, as the sender may be one that waits.
    bool streamShown_ = false;
    bool askedForBlockAgain_ = false; // since the block awaited now was first awaited
    // Sending: until the first block is acknowledged, a start request asks for it again.
    bool firstBlockAcknowledged_ = false;
};
