/*
 * Runs a YMODEM batch in either direction on top of the base class's block exchange. Upload sends
 * each file in turn and then an empty block 0; Download alternates between reading a block 0 and
 * storing the file it announces until that empty block comes. Both end through Fail, with Success
 * for a finished batch. The request kept in mode_ applies to the whole batch, and events reach the
 * owner through members filled just before Synchronize.
 */
#include "ymodem_thread.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <climits>

#include <sys/stat.h>

#include "received_name.h"
#include "ymodem_component.h"

using namespace xmodem;

namespace {
// The event carries an int, so a larger file is reported as INT_MAX; the block 0 still gets its
// full size.
int eventSize(qint64 size) { return int(std::min<qint64>(size, INT_MAX)); }
} // namespace

TVaYModemThread::TVaYModemThread(TVaYModem *owner) : TVaXYModemThread(owner), owner_(owner) {}

// --- sending ---

void TVaYModemThread::Upload() {
    const QStringList files = owner_->FileNames();
    for (qsizetype i = 0; i < files.size(); ++i)
        SendOne(files[i], i == 0);
    // With files, the first SendOne has already taken the start request, and only the request
    // after the last file is left to wait for.
    if (files.isEmpty()) {
        mode_ = WaitForStartRequest();
        if (mode_ == NAK)
            Fail(BatchNotSupported);
    } else {
        WaitForNextRequest();
    }
    SendEndOfBatch();
}

void TVaYModemThread::SendOne(const QString &path, bool first) {
    const auto closer = qScopeGuard([this] { CloseFile(); });
    OpenForRead(path);
    // Asking the open handle, not the path, gives the time and mode of the very file being read,
    // even if the path is replaced meanwhile.
    struct stat status {};
    if (::fstat(File().handle(), &status) != 0)
        Fail(CannotOpenFile);
    const qint64 size = File().size();
    SignalFileInfo(path, eventSize(size));
    if (first) {
        mode_ = WaitForStartRequest();
        if (mode_ == NAK)
            Fail(BatchNotSupported);
    } else {
        WaitForNextRequest();
    }
    int headerSize = 0;
    buildYModemHeader(Block(), headerSize, QFileInfo(path).fileName().toUtf8(), size, qint64(status.st_mtime),
                      unsigned(status.st_mode));
    SendHeaderBlock(headerSize, mode_);
    WaitForNextRequest();
    if (size == 0)
        SendEndOfFile();
    else
        SendFileData(mode_, true);
    SignalFileDone(path, File().pos());
}

void TVaYModemThread::SendEndOfBatch() {
    // With its first byte zero the block has an empty name, which parseYModemHeader reads as the
    // end of the batch.
    std::fill_n(Block(), 128, quint8(0));
    SendHeaderBlock(128, mode_);
    Fail(Success);
}

// --- receiving ---

void TVaYModemThread::Download() {
    mode_ = owner_->Protocol() == TVaYProtocol::YModemG ? RequestStreaming : RequestCrc;
    SetNakFallback(false);
    const QString folder = owner_->Folder();
    for (;;) {
        const YModemHeader header = ReceiveHeader();
        if (header.endOfBatch) {
            // A streaming sender does not wait for this answer, and may be gone already.
            if (ReceiveMode() != RequestStreaming)
                WriteByte(ACK);
            Fail(Success);
        }
        ReceiveOne(folder, header);
    }
}

YModemHeader TVaYModemThread::ReceiveHeader() {
    BeginReceiving(mode_, false);
    for (;;) {
        const int size = ReceiveBlock(0);
        // The end of the file before, once more: the sender missed our answer to it.
        if (size == 0) {
            BeginReceiving(mode_, false);
            continue;
        }
        if (const std::optional<YModemHeader> header = parseYModemHeader(Block(), size))
            return *header;
        // Damaged text gets the same treatment as a damaged block, and the loop waits for another
        // block 0.
        RejectBlock();
    }
}

QString TVaYModemThread::StoredPath(const QString &folder, const QByteArray &sent, QString &note) {
    QString path = QDir(folder).filePath(safeReceivedName(sent));
    const QFileInfo existing(path);
    QString how;
    // exists() follows a link and is false when its target is missing, so isSymLink() is needed to
    // notice a dangling one.
    if (existing.exists() || existing.isSymLink()) {
        if (owner_->Overwrite()) {
            // A link is replaced, not written through.
            if (existing.isSymLink())
                QFile::remove(path);
            how = QStringLiteral(", replacing the file of that name");
        } else {
            path = UniqueFileName(path);
            how = QStringLiteral(", as a file of that name exists");
        }
    }
    // Passing all three strings to one arg() fills the places in a single pass, so a "%2" inside
    // the received name stays as it is.
    note = QStringLiteral("Receiving \"%1\" as %2%3").arg(printableName(sent), path, how);
    return path;
}

void TVaYModemThread::ReceiveOne(const QString &folder, const YModemHeader &header) {
    // A streaming receiver does not answer block 0: its next request says it has it.
    if (ReceiveMode() != RequestStreaming)
        WriteByte(ACK);
    ResetErrorCount();
    QString note;
    const QString path = StoredPath(folder, header.name, note);
    const auto closer = qScopeGuard([this] { CloseFile(); });
    OpenForWrite(path);
    SignalFileInfo(path, eventSize(header.size.value_or(0)));
    SignalFileNote(note);
    BeginReceiving(mode_, true);
    // An announced size of 0 is passed on as 0; only a missing one becomes UnknownSize, although
    // the file event shows 0 for both.
    const bool longer = ReceiveFileData(header.size.value_or(UnknownSize));
    const qint64 got = File().pos();
    if (longer)
        SignalFileNote(QStringLiteral("%1: more came than the %2 bytes announced; cut to them").arg(path).arg(got));
    else if (header.size && got < *header.size)
        SignalFileNote(QStringLiteral("%1: only %2 of the %3 bytes announced came").arg(path).arg(got).arg(*header.size));
    // setFileTime needs an open file, so this comes before CloseFile.
    if (header.modified && !File().setFileTime(QDateTime::fromSecsSinceEpoch(*header.modified),
                                               QFileDevice::FileModificationTime))
        SignalFileNote(QStringLiteral("%1: its time could not be set").arg(path));
    // Closed here rather than left to the guard, so that the file is already closed when its end
    // is signalled.
    CloseFile();
    SignalFileDone(path, got);
}

// --- hand-overs ---

void TVaYModemThread::SignalFileNote(const QString &text) {
    // The method given to Synchronize takes no arguments, so the text travels in a member.
    note_ = text;
    Synchronize(&TVaYModemThread::DoFileNote);
}

void TVaYModemThread::SignalFileDone(const QString &name, qint64 size) {
    doneName_ = name;
    doneSize_ = size;
    Synchronize(&TVaYModemThread::DoFileDone);
}

void TVaYModemThread::DoFileNote() { owner_->DoFileNote(note_); }

void TVaYModemThread::DoFileDone() { owner_->DoFileDone(doneName_, doneSize_); }
