#include "xymodem_thread.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include "xymodem_component.h"
#include "crc16.h"

using namespace xmodem;

namespace {
constexpr int kStartRequestTries = 10;
constexpr int kEndOfFileTries = 10;
// How long the second CAN of a cancel may follow the first.
constexpr int kCancelPairMs = 1000;
// Unanswered "C" requests before the receiver asks with NAK: a sender that knows only the
// checksum takes no "C".
constexpr int kCrcRequests = 3;
// The longest wait of a receiver before it asks again, as long-lived receivers wait.
constexpr int kLongestReRequestMs = 10000;
// Refusals of the first block sent as 1K after which the blocks are 128 bytes: many small
// boot loaders ask with "C" and take only those.
constexpr int kRefusalsBeforeSmallBlocks = 2;

// What is left of a file that goes in 128-byte blocks when the sender may choose: less
// padding than one more 1K block would carry.
constexpr qint64 kShortTailBytes = 896;
// What fills a batch's last block: CP/M's end of file, as YMODEM senders pad.
constexpr quint8 kBatchPadding = 0x1A;

bool isStartRequest(int byte) { return byte == NAK || byte == RequestCrc || byte == RequestStreaming; }
} // namespace

void TVaXYModemThread::CancelTransfer() {
    WriteByte(CAN);
    WriteByte(CAN);
}

int TVaXYModemThread::ReadOrCancel() {
    const int byte = ReadByte();
    if (byte == AbortMark)
        Fail(Aborted);
    return byte;
}

// A lone CAN may be noise; the pair is a peer that gave up. The second may come in a later
// piece of the line than the first, so it is waited for a moment.
bool TVaXYModemThread::IsCancelPair(int byte) {
    return byte == CAN && WaitInBlock(1, kCancelPairMs) && PeekByte() == CAN;
}

void TVaXYModemThread::ClearBlock() { std::fill(std::begin(block_), std::end(block_), quint8(0)); }

// --- hand-overs ---

void TVaXYModemThread::SignalFileInfo(const QString &name, int size) {
    fileInfoName_ = name;
    fileInfoSize_ = size;
    Synchronize(&TVaXYModemThread::DoFileInfo);
}

void TVaXYModemThread::SignalPacket(int packet, int byteCount) {
    // Posted, not waited for, and only when someone listens.
    if (static_cast<TVaXYModem *>(Owner())->HasPacketHandler())
        PostPacketEvent(packet, byteCount);
}

void TVaXYModemThread::DoFileInfo() {
    static_cast<TVaXYModem *>(Owner())->DoFileInfo(fileInfoName_, fileInfoSize_);
}

void TVaXYModemThread::DoPacketEvent(int packet, int byteCount) {
    static_cast<TVaXYModem *>(Owner())->DoPacketEvent(packet, byteCount);
}

// --- sending ---

void TVaXYModemThread::SendFile(const QString &name) {
    const auto closer = qScopeGuard([this] { CloseFile(); });
    OpenForRead(name);
    SignalFileInfo(name, int(File().size()));
    SendFileData(WaitForStartRequest(), false);
    Fail(Success);
}

void TVaXYModemThread::SendFileData(quint8 mode, bool batch) {
    int blockCounter = 0;
    firstBlockAcknowledged_ = false;
    bool smallBlocksOnly = mode == NAK;
    for (;;) {
        ++blockCounter;
        std::fill(std::begin(block_), std::end(block_), batch ? kBatchPadding : quint8(0));
        const qint64 start = File().pos();
        const bool shortBlock = smallBlocksOnly || (batch && File().size() - start <= kShortTailBytes);
        const int size = shortBlock ? 128 : 1024;
        const qint64 got = File().read(reinterpret_cast<char *>(block_), size);
        if (got < 0)
            Fail(FileReadError);
        if (!SendBlock(blockCounter, size, mode)) {
            // A receiver that asks with "C" but takes only 128-byte blocks: the rest of the
            // file goes in those, with the CRC it asked for.
            CountError(SmallBlocksOnly);
            smallBlocksOnly = true;
            --blockCounter;
            File().seek(start);
            continue;
        }
        SignalPacket(blockCounter, int(File().pos()));
        // A file that shrinks while it is sent ends where it now ends.
        if (got == 0 || AtEndOfFile()) {
            SendEndOfFile();
            return;
        }
    }
}

quint8 TVaXYModemThread::WaitForStartRequest() { return AwaitRequest(false); }

void TVaXYModemThread::WaitForNextRequest() { AwaitRequest(true); }

quint8 TVaXYModemThread::AwaitRequest(bool later) {
    if (later && waitingRequest_ != 0)
        return std::exchange(waitingRequest_, quint8(0));
    for (int tries = 0; tries < kStartRequestTries; ++tries) {
        const int byte = ReadOrCancel();
        if (isStartRequest(byte))
            return quint8(byte);
        if (later && byte == ACK)
            continue;
        // Between the files of a batch, the pair is a receiver that gave up.
        if (later && IsCancelPair(byte))
            Fail(PeerCancelled);
        CountError(LineNoise);
    }
    Fail(ProtocolError);
}

bool TVaXYModemThread::SendBlock(int number, int size, quint8 mode) {
    bool sentAgain = false;
    int refusals = 0;
    for (;;) {
        if (Aborting())
            Fail(Aborted);
        // The frame goes out in one write: one trip through the port's queue and one
        // piece for the line, rather than one for each field.
        const quint8 wrapped = quint8(number);
        frame_[0] = size == 128 ? SOH : STX;
        frame_[1] = wrapped;
        frame_[2] = quint8(255 - wrapped);
        std::copy_n(block_, size, frame_ + 3);
        int length = 3 + size;
        if (mode == NAK) {
            frame_[length++] = checksum8(block_, size);
        } else {
            const quint16 crc = crc16(block_, size);
            frame_[length++] = quint8(crc >> 8);
            frame_[length++] = quint8(crc & 0xFF);
        }
        WriteData(frame_, length);
        if (mode == RequestStreaming) {
            // Whatever else the receiver sent, a CAN among it stops the stream.
            if (TakeWaitingBytesSeeing(CAN))
                Fail(PeerCancelled);
            return true;
        }
        int reply = ReadByteWithin(Owner()->Timeout());
        // The receiver asked again before it had our first block (it was damaged, or the
        // request crossed it): that is a NAK, unless the block's ACK follows it.
        if (!firstBlockAcknowledged_ && reply != NAK && isStartRequest(reply))
            reply = DiscardUntilQuiet(ACK) ? ACK : NAK;
        if (reply == ACK) {
            ResetErrorCount();
            firstBlockAcknowledged_ = true;
            // Each copy of a block sent more than once may be answered: those answers go
            // by, so that none is taken for the next block's. Behind a block 0's ACK comes
            // the request for the data, which must not go with them.
            if (sentAgain && DiscardUntilQuiet(number == 0 ? RequestCrc : -1) && number == 0)
                waitingRequest_ = RequestCrc;
            return true;
        }
        if (reply == CAN)
            Fail(PeerCancelled);
        if (reply == AbortMark)
            continue; // the next attempt ends the transfer
        if (reply == NAK && size == 1024 && number > 0 && !firstBlockAcknowledged_ &&
            ++refusals == kRefusalsBeforeSmallBlocks)
            return false;
        sentAgain = true;
        // Silence is an answer lost, and any other byte a damaged one: the block goes
        // again, and a receiver that has it already acknowledges the copy.
        CountError(reply == NAK ? BlockRejected : reply == TimedOutMark ? TimedOut : LineNoise);
    }
}

void TVaXYModemThread::SendHeaderBlock(int size, quint8 mode) {
    firstBlockAcknowledged_ = false;
    SendBlock(0, size, mode);
}

void TVaXYModemThread::SendEndOfFile() {
    for (int tries = 0; tries < kEndOfFileTries; ++tries) {
        WriteByte(EOT);
        const int reply = ReadByteWithin(Owner()->Timeout());
        if (reply == AbortMark)
            Fail(Aborted);
        if (reply == ACK)
            return;
        // A receiver that confirms the end asks for the EOT again with NAK.
        if (reply == NAK)
            continue;
        // The pair is a receiver that gave up (a streaming one that lost a block cancels as
        // the stream ends).
        if (IsCancelPair(reply))
            Fail(PeerCancelled);
        CountError(reply == TimedOutMark ? TimedOut : LineNoise);
    }
    Fail(ProtocolError);
}

// --- receiving ---

void TVaXYModemThread::ReceiveFile(const QString &name, quint8 startRequest) {
    const auto closer = qScopeGuard([this] { CloseFile(); });
    const QString target = QFileInfo::exists(name) ? UniqueFileName(name) : name;
    OpenForWrite(target);
    SignalFileInfo(target, 0);
    BeginReceiving(startRequest, false);
    ReceiveFileData(UnknownSize);
    Fail(Success);
}

void TVaXYModemThread::BeginReceiving(quint8 startRequest, bool afterHeader) {
    lastAcceptedNumber_ = afterHeader ? 0 : -1;
    receiveMode_ = startRequest;
    heardBlock_ = false;
    askedStreamAgain_ = false;
    streamShown_ = false;
    WriteByte(startRequest);
    startRequests_ = 1;
}

bool TVaXYModemThread::ReceiveFileData(qint64 expectedSize) {
    bool longer = false;
    for (int blockCounter = 1;; ++blockCounter) {
        const quint8 number = quint8(blockCounter);
        const int size = ReceiveBlock(number);
        if (size == 0)
            return longer;
        qint64 n = size;
        if (expectedSize != UnknownSize) {
            const qint64 left = std::max<qint64>(expectedSize - File().pos(), 0);
            longer = longer || left == 0;
            n = std::min(n, left);
        }
        if (File().write(reinterpret_cast<const char *>(block_), n) != n)
            Fail(FileWriteError);
        // A block behind another with no NAK between them: the sender streams.
        streamShown_ = streamShown_ || (receiveMode_ == RequestStreaming && blockCounter > 1 && !askedStreamAgain_);
        lastAcceptedNumber_ = number;
        askedStreamAgain_ = false;
        ResetErrorCount();
        SignalPacket(blockCounter, int(File().pos()));
        if (receiveMode_ != RequestStreaming)
            WriteByte(ACK);
    }
}

// Shorter than the sender's Timeout, so that after a lost answer the receiver asks before
// the sender sends again on its own: both at once would put two copies of a block on the
// line, and the answer to the second could be taken for the next block's. The sender's
// wait starts as its block is queued, the receiver's only once the block has come and
// been answered; half the Timeout leaves the other half for that.
int TVaXYModemThread::ReRequestMs() const { return std::min(Owner()->Timeout() / 2, kLongestReRequestMs); }

void TVaXYModemThread::AskAgain() {
    askedForBlockAgain_ = true;
    if (heardBlock_) {
        askedStreamAgain_ = receiveMode_ == RequestStreaming;
        WriteByte(NAK);
        return;
    }
    if (nakFallback_ && receiveMode_ == RequestCrc && startRequests_ >= kCrcRequests)
        receiveMode_ = NAK;
    ++startRequests_;
    WriteByte(receiveMode_);
}

// Fills `into` with `count` bytes of a block. What waits is taken at once; the worker then
// sleeps until the rest has come, so a block arriving in pieces wakes it once. False when
// the line fell silent first (the time-out is counted).
bool TVaXYModemThread::ReadBlockBytes(quint8 *into, int count) {
    int got = TakeWaitingBytes(into, count);
    while (got < count) {
        // Woken by bytes or by a stop, which the read turns into the transfer's end.
        const int byte = WaitInBlock(count - got, ReRequestMs()) ? ReadByteWithin(0) : TimedOutMark;
        if (byte == AbortMark)
            Fail(Aborted);
        if (byte == TimedOutMark) {
            CountError(TimedOut);
            // A stream that stalls inside a block brings the rest when it goes on: it never
            // sends a block again, so the rest is waited for (up to MaxErrors time-outs).
            if (receiveMode_ == RequestStreaming && streamShown_)
                continue;
            return false;
        }
        into[got++] = quint8(byte);
        got += TakeWaitingBytes(into + got, count - got);
    }
    return true;
}

// The rest of a block after its first byte: false when the line fell silent before its end.
bool TVaXYModemThread::ReadBlockBody(int size, BlockBody &body) {
    // Number, complement, data and check value, where the sender's frame has them.
    quint8 *const rest = frame_ + 1;
    const int checkSize = receiveMode_ == NAK ? 1 : 2;
    if (!ReadBlockBytes(rest, 2 + size + checkSize))
        return false;
    body.number = rest[0];
    body.wellFormed = rest[0] + rest[1] == 255;
    std::copy_n(rest + 2, size, block_);
    const quint8 *const check = rest + 2 + size;
    body.checkOk = receiveMode_ == NAK ? check[0] == checksum8(block_, size)
                                       : ((check[0] << 8) | check[1]) == crc16(block_, size);
    return true;
}

int TVaXYModemThread::ReceiveBlock(quint8 expectedNumber) {
    ClearBlock();
    // The end counts once it comes twice: a single EOT may be a damaged byte.
    bool endOfFileSeen = false;
    // A "G" receiver that asked for a damaged block again: a stream that goes on to its end
    // instead has a hole.
    bool streamOwesBlock = false;
    // A block given up on at a time-out was asked for again. A line that only stalled still
    // brings its rest, ahead of the repeat: whatever comes then is taken as that rest (thrown
    // away, and the block asked for once more), not as a protocol error or a cancel.
    bool restMayCome = false;
    askedForBlockAgain_ = false;
    for (;;) {
        int size = 0;
        const int header = ReadByteWithin(ReRequestMs());
        switch (header) {
        case AbortMark:
            Fail(Aborted);
        case TimedOutMark:
            // Silence after a lone EOT: a damaged header would have the rest of its block
            // behind it, so this is a sender that has ended (one that took an earlier answer
            // for the end's does not send EOT again).
            if (endOfFileSeen) {
                WriteByte(ACK);
                return 0;
            }
            CountError(TimedOut);
            AskAgain();
            continue;
        case SOH:
            size = 128;
            break;
        case STX:
            size = 1024;
            break;
        case EOT:
            if (streamOwesBlock)
                Fail(ProtocolError);
            if (endOfFileSeen) {
                WriteByte(ACK);
                return 0;
            }
            endOfFileSeen = true;
            WriteByte(NAK);
            continue;
        case CAN:
            if (!restMayCome)
                Fail(PeerCancelled);
            [[fallthrough]];
        default:
            // Noise where a block begins. A stream cannot give a lost block again.
            CountError(LineNoise);
            if (receiveMode_ == RequestStreaming && streamShown_)
                Fail(ProtocolError);
            streamOwesBlock = receiveMode_ == RequestStreaming && heardBlock_;
            DiscardUntilQuiet();
            AskAgain();
            continue;
        }
        heardBlock_ = true;
        endOfFileSeen = false;
        BlockBody body;
        const bool complete = ReadBlockBody(size, body);
        restMayCome = !complete || (restMayCome && !body.checkOk);
        if (complete && body.wellFormed && body.number != expectedNumber && !restMayCome) {
            // The sender repeats the block we took when our ACK of it was lost: take it again
            // without writing it. Streaming has no ACKs to lose, but a sender that waits
            // after each block repeats it when a "G" receiver asks again.
            const bool waitingSender = receiveMode_ == RequestStreaming && askedStreamAgain_;
            const bool repeat =
                body.number == lastAcceptedNumber_ && (receiveMode_ != RequestStreaming || waitingSender);
            if (!repeat)
                Fail(ProtocolError);
            if (body.checkOk) {
                if (waitingSender) {
                    // It does not stream: every block is acknowledged from now on.
                    receiveMode_ = RequestCrc;
                    CountError(SenderWaits);
                }
                WriteByte(ACK);
                continue;
            }
        } else if (complete && body.wellFormed && body.checkOk) {
            if (streamOwesBlock) {
                // It sent the block again when asked: it waits after each block.
                receiveMode_ = RequestCrc;
                CountError(SenderWaits);
            }
            // A sender that was only held up answers each request with a copy of the block:
            // the copies go by, or each would be acknowledged, and the sender would take those
            // answers for its next blocks'.
            if (askedForBlockAgain_ && receiveMode_ != RequestStreaming)
                DiscardUntilQuiet();
            return size;
        }
        // Damaged or incomplete (its time-out is counted already).
        if (complete)
            CountError(BlockRejected);
        // A streaming sender never repeats a block: the file would have a hole.
        if (receiveMode_ == RequestStreaming && streamShown_)
            Fail(ProtocolError);
        streamOwesBlock = receiveMode_ == RequestStreaming;
        DiscardUntilQuiet();
        AskAgain();
    }
}

void TVaXYModemThread::RejectBlock() {
    CountError(BlockRejected);
    DiscardUntilQuiet();
    AskAgain();
}

// --- names ---

QString TVaXYModemThread::UniqueFileName(const QString &name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString directory = name.left(slash + 1);
    const QString fileName = name.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    QString candidate = directory + base;
    for (int counter = 1; QFileInfo::exists(candidate + extension); ++counter)
        candidate = directory + base + QLatin1Char('-') + QString::number(counter);
    return candidate + extension;
}
