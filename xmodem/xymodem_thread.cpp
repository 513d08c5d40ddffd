#include "xymodem_thread.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

#include "va_protocol.h"
#include "crc16.h"

using namespace xmodem;

namespace {
constexpr int kStartRequestTries = 10;
constexpr int kEndOfFileTries = 10;

bool isStartRequest(int byte) { return byte == NAK || byte == RequestCrc || byte == RequestStreaming; }
} // namespace

void TVaXYModemThread::CancelTransfer() {
    WriteByte(CAN);
    WriteByte(CAN);
}

int TVaXYModemThread::ReadOrCancel() {
    const int byte = ReadByte();
    if (byte == AbortMark) {
        CancelTransfer();
        Fail(-3);
    }
    return byte;
}

void TVaXYModemThread::ClearBlock() { std::fill(std::begin(block_), std::end(block_), quint8(0)); }

// --- hand-overs ---

void TVaXYModemThread::SignalFileInfo(const QString &name, int size) {
    fileInfoName_ = name;
    fileInfoSize_ = size;
    Synchronize(&TVaXYModemThread::DoFileInfo);
}

void TVaXYModemThread::SignalPacket(int packet, int byteCount) {
    // A round trip to the user-interface thread for every block, only when someone listens.
    if (!static_cast<TVaXYModem *>(Owner())->HasPacketHandler())
        return;
    packet_ = packet;
    byteCount_ = byteCount;
    Synchronize(&TVaXYModemThread::DoPacketEvent);
}

void TVaXYModemThread::DoFileInfo() {
    static_cast<TVaXYModem *>(Owner())->DoFileInfo(fileInfoName_, fileInfoSize_);
}

void TVaXYModemThread::DoPacketEvent() {
    static_cast<TVaXYModem *>(Owner())->DoPacketEvent(packet_, byteCount_);
}

// --- sending ---

void TVaXYModemThread::SendFile(const QString &name) {
    int blockCounter = 0;
    const auto closer = qScopeGuard([this] { CloseFile(); });
    OpenForRead(name);
    SignalFileInfo(name, int(File().size()));
    const quint8 mode = WaitForStartRequest();
    for (;;) {
        ++blockCounter;
        const int size = mode == NAK ? 128 : 1024;
        ClearBlock();
        const qint64 got = File().read(reinterpret_cast<char *>(block_), size);
        if (got < 0) {
            CancelTransfer();
            Fail(-7);
        }
        SendBlock(blockCounter, size, mode);
        SignalPacket(blockCounter, int(File().pos()));
        // A file that shrinks while it is sent ends where it now ends.
        if (got == 0 || AtEndOfFile()) {
            SendEndOfFile();
            Fail(0);
        }
    }
}

quint8 TVaXYModemThread::WaitForStartRequest() {
    for (int tries = 0; tries < kStartRequestTries; ++tries) {
        const int byte = ReadOrCancel();
        if (isStartRequest(byte))
            return quint8(byte);
        CountError(-16, false);
    }
    Fail(-5);
}

void TVaXYModemThread::SendBlock(int number, int size, quint8 mode) {
    for (;;) {
        if (Aborting()) {
            CancelTransfer();
            Fail(-3);
        }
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
                Fail(-4);
            return;
        }
        const int reply = ReadByte();
        if (reply == ACK) {
            ResetErrorCount();
            return;
        }
        if (reply == NAK)
            CountError(-15, true);
        else if (reply == CAN)
            Fail(-4);
        else if (reply != AbortMark)
            Fail(-5);
    }
}

void TVaXYModemThread::SendEndOfFile() {
    for (int tries = 0; tries < kEndOfFileTries; ++tries) {
        WriteByte(EOT);
        const int reply = ReadOrCancel();
        if (reply == ACK)
            return;
        // A receiver that confirms the end asks for the EOT again with NAK.
        if (reply == NAK)
            continue;
        // A lone CAN may be noise; the pair is a receiver that gave up (a streaming one that
        // lost a block cancels as the stream ends).
        if (reply == CAN && PeekByte() == CAN)
            Fail(-4);
        CountError(-16, false);
    }
    Fail(-5);
}

// --- receiving ---

void TVaXYModemThread::ReceiveFile(const QString &name, int expectedSize, quint8 startRequest) {
    int blockCounter = 0;
    lastAcceptedNumber_ = -1;
    const auto closer = qScopeGuard([this] { CloseFile(); });
    const QString target = QFileInfo::exists(name) ? UniqueFileName(name) : name;
    OpenForWrite(target);
    SignalFileInfo(target, expectedSize);
    WriteByte(startRequest);
    for (;;) {
        ++blockCounter;
        const quint8 number = quint8(blockCounter);
        const int size = ReceiveBlock(number, startRequest);
        int n = size;
        if (expectedSize != 0 && expectedSize - File().pos() < n)
            n = int(expectedSize - File().pos());
        if (File().write(reinterpret_cast<const char *>(block_), n) != n) {
            CancelTransfer();
            Fail(-8);
        }
        lastAcceptedNumber_ = number;
        ResetErrorCount();
        SignalPacket(blockCounter, int(File().pos()));
        if (startRequest != RequestStreaming)
            WriteByte(ACK);
    }
}

int TVaXYModemThread::ReadInBlockOrCancel() {
    const int byte = ReadByteInBlock();
    if (byte == AbortMark) {
        CancelTransfer();
        Fail(-3);
    }
    return byte;
}

// Fills `into` with `count` bytes of a block. What waits is taken at once; the worker then
// sleeps until the rest has come, so a block arriving in pieces wakes it once. False when
// the line fell silent first (the time-out is counted).
bool TVaXYModemThread::ReadBlockBytes(quint8 *into, int count) {
    int got = TakeWaitingBytes(into, count);
    while (got < count) {
        if (!WaitInBlock(count - got))
            return false;
        // Woken by bytes or by a stop, which this read turns into the transfer's end.
        const int byte = ReadInBlockOrCancel();
        if (byte == TimedOutMark)
            return false;
        into[got++] = quint8(byte);
        got += TakeWaitingBytes(into + got, count - got);
    }
    return true;
}

// The rest of a block after its first byte: false when the line fell silent before its end.
bool TVaXYModemThread::ReadBlockBody(int size, quint8 mode, BlockBody &body) {
    // Number, complement, data and check value, where the sender's frame has them.
    quint8 *const rest = frame_ + 1;
    const int checkSize = mode == NAK ? 1 : 2;
    if (!ReadBlockBytes(rest, 2 + size + checkSize))
        return false;
    body.number = rest[0];
    body.wellFormed = rest[0] + rest[1] == 255;
    std::copy_n(rest + 2, size, block_);
    const quint8 *const check = rest + 2 + size;
    body.checkOk = mode == NAK ? check[0] == checksum8(block_, size)
                               : ((check[0] << 8) | check[1]) == crc16(block_, size);
    return true;
}

int TVaXYModemThread::ReceiveBlock(quint8 expectedNumber, quint8 mode) {
    ClearBlock();
    // The end counts once it comes twice: a single EOT may be a damaged byte.
    bool endOfFileSeen = false;
    // A block given up on at a time-out was asked for again. A line that only stalled still
    // brings its rest, ahead of the repeat: whatever comes then is taken as that rest (thrown
    // away, and the block asked for once more), not as a protocol error or a cancel.
    bool restMayCome = false;
    for (;;) {
        int size = 0;
        const int header = ReadOrCancel();
        switch (header) {
        case SOH:
            size = 128;
            break;
        case STX:
            size = 1024;
            break;
        case EOT:
            if (endOfFileSeen) {
                WriteByte(ACK);
                Fail(0);
            }
            endOfFileSeen = true;
            WriteByte(NAK);
            continue;
        default:
            if (!restMayCome)
                Fail(header == CAN ? -4 : -5);
            endOfFileSeen = false;
            CountError(-15, true);
            DiscardUntilQuiet();
            WriteByte(NAK);
            continue;
        }
        endOfFileSeen = false;
        BlockBody body;
        const bool complete = ReadBlockBody(size, mode, body);
        restMayCome = !complete || (restMayCome && !body.checkOk);
        if (complete && body.wellFormed && body.number != expectedNumber && !restMayCome) {
            // The sender repeats the block we took when our ACK of it was lost: take it again
            // without writing it. Streaming has no ACKs to lose.
            const bool repeat = body.number == lastAcceptedNumber_ && mode != RequestStreaming;
            if (!repeat) {
                CancelTransfer();
                Fail(-5);
            }
            if (body.checkOk) {
                WriteByte(ACK);
                continue;
            }
        } else if (complete && body.wellFormed && body.checkOk) {
            return size;
        }
        // Damaged or incomplete (its time-out is counted already).
        if (complete)
            CountError(-15, true);
        if (mode == RequestStreaming) {
            // A streaming sender never repeats a block: the file would have a hole.
            CancelTransfer();
            Fail(-5);
        }
        DiscardUntilQuiet();
        WriteByte(NAK);
    }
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
