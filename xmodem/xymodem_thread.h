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
    // What a receiver is told of a file whose size it does not know: every block is kept whole.
    static constexpr qint64 UnknownSize = -1;

    void CancelTransfer() override;

    // XModem: one file, chosen by the receiver's start request, ending the transfer.
    void SendFile(const QString &name);
    void ReceiveFile(const QString &name, quint8 startRequest);

    // The pieces a batch protocol builds on.
    // The first start request of a transfer (NAK, "C" or "G"); bytes that are none are noise.
    quint8 WaitForStartRequest();
    // A later one, once the mode is chosen: ACKs that answer what went before go by.
    void WaitForNextRequest();
    // The open File() from its current position in blocks numbered from 1, then the confirmed
    // end. `batch`: a file of a batch, whose tail goes in 128-byte blocks once that saves
    // padding, padded with 0x1A.
    void SendFileData(quint8 mode, bool batch);
    // Sends Block() as block `number`, answered as `mode` has it; false when the receiver refused
    // a first data block sent as 1K twice.
    bool SendBlock(int number, int size, quint8 mode);
    // Block() as block 0 of `size` bytes: a start request that comes instead of its answer asks
    // for it again.
    void SendHeaderBlock(int size, quint8 mode);
    // EOT until the receiver confirms it.
    void SendEndOfFile();
    quint8 *Block() { return block_; }
    // Receiving: sends `startRequest` and takes the line's mode from it. `afterHeader`: block 0
    // was taken, and a copy of it (its ACK was lost) is acknowledged again.
    void BeginReceiving(quint8 startRequest, bool afterHeader);
    // One block numbered `expectedNumber` into Block(): its size, or 0 for the sender's end of
    // the file, confirmed.
    int ReceiveBlock(quint8 expectedNumber);
    // The receiver's "again" after a block it could not take.
    void RejectBlock();
    // Blocks from 1 into the open File() until the confirmed end, cut to `expectedSize` unless
    // it is UnknownSize. True when a whole block came past that size.
    bool ReceiveFileData(qint64 expectedSize);
    // A receiver that asks with "C" turns to NAK after a few unanswered requests (a sender that
    // knows only the checksum); a batch protocol has no such sender.
    void SetNakFallback(bool on) { nakFallback_ = on; }
    quint8 ReceiveMode() const { return receiveMode_; }

    void SignalFileInfo(const QString &name, int size);
    void SignalPacket(int packet, int byteCount);

private:
    // The start request, or (`later`) a request once the mode is chosen.
    quint8 AwaitRequest(bool later);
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
    bool IsCancelPair(int byte);
    void ClearBlock();
    // ReadByte for every place but SendBlock: the abort mark cancels the transfer.
    int ReadOrCancel();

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
    bool nakFallback_ = true;
    // A "G" receiver knows its sender streams once a block came behind another unasked;
    // until then a damaged block is asked for again, as the sender may be one that waits.
    bool streamShown_ = false;
    bool askedForBlockAgain_ = false; // since the block awaited now was first awaited
    // Sending: until the first block is acknowledged, a start request asks for it again.
    bool firstBlockAcknowledged_ = false;
    // The request that came behind a repeated block 0's ACK, for the wait that comes next; 0
    // when none.
    quint8 waitingRequest_ = 0;
};
