#pragma once
// The worker that TVaYModem creates: a batch of files, each behind its block 0, on the XModem
// block exchange.
//
// Sending: the receiver's first request chooses the mode ("C" YMODEM, "G" YMODEM-G; NAK is a
// receiver that knows only XModem, and the transfer ends with BatchNotSupported). For each
// file: block 0 (acknowledged, but streamed in "G"), the receiver's request once more, the
// data in 1K blocks with the tail in 128-byte ones, and the end; the batch closes with an
// empty block 0 (streamed too in "G": the sender is done once it is written).
// Receiving: block 0 after each request (a block 0 that does not parse is a damaged block),
// the file into Folder() under a safe name, cut to its announced size and given its time.

#include <QString>

#include "xymodem_thread.h"
#include "ymodem_header.h"

class TVaYModem;

class TVaYModemThread final : public TVaXYModemThread {
public:
    explicit TVaYModemThread(TVaYModem *owner);

private:
    void Upload() override;
    void Download() override;

    // One file of the batch; `first` waits for the request that chooses the mode.
    void SendOne(const QString &path, bool first);
    [[noreturn]] void SendEndOfBatch();
    xmodem::YModemHeader ReceiveHeader();
    void ReceiveOne(const QString &folder, const xmodem::YModemHeader &header);
    // Where a file of that name from the line goes, and in `note` the log's line that tells so.
    QString StoredPath(const QString &folder, const QByteArray &sent, QString &note);

    void SignalFileNote(const QString &text);
    void SignalFileDone(const QString &name, qint64 size);
    void DoFileNote();
    void DoFileDone();

    TVaYModem *const owner_;
    quint8 mode_ = xmodem::RequestCrc; // the request that chose it, sending or receiving
    QString note_;
    QString doneName_;
    qint64 doneSize_ = 0;
};
