#pragma once
// The YMODEM component: a batch of files, each announced by a block 0 with its name, size
// and modification time, over XModem-1K blocks (YMODEM) or streamed (YMODEM-G).
//
// Sending takes FileNames in order; receiving writes every file of the batch into Folder.
// A received name is outside input: only its last path part is kept, and an existing file
// is kept unless Overwrite is set (the new one then takes the next free "name-N.ext").
// OnFileInfo tells each file as it begins (the name it is read from or stored under, and
// its size; 0 when a sender gave none), OnFileNote what the log should say of it (the name
// as it came and as it was stored, a file cut to its announced size), OnFileDone its end.

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

#include "xymodem_component.h"

enum class TVaYProtocol : quint8 { YModem = 0, YModemG = 1 };

class TVaYModem final : public TVaXYModem {
    Q_OBJECT

public:
    explicit TVaYModem(QObject *parent = nullptr);
    ~TVaYModem() override;

    // The files to send, in order; read when a transfer begins.
    QStringList FileNames() const;
    void SetFileNames(const QStringList &names);
    // The folder received files go into; read when a transfer begins.
    QString Folder() const;
    void SetFolder(const QString &folder);
    // Whether a received file may replace an existing one of its name.
    bool Overwrite() const { return overwrite_; }
    void SetOverwrite(bool overwrite) { overwrite_ = overwrite; }
    // Which start request a receiving transfer sends; a sender follows the peer's request.
    TVaYProtocol Protocol() const { return protocol_; }
    void SetProtocol(TVaYProtocol protocol) { protocol_ = protocol; }

signals:
    // A line for the transfer's log about the current file.
    void OnFileNote(QObject *Sender, const QString &Text);
    // The current file is complete: its name (as stored, or as read) and its size.
    void OnFileDone(QObject *Sender, const QString &Name, qint64 Size);

protected:
    TVaProtocolThread *CreateWorker() override;

private:
    friend class TVaYModemThread;
    void DoFileNote(const QString &text);
    void DoFileDone(const QString &name, qint64 size);

    mutable std::mutex namesLock_; // the worker reads the names while a caller may set them
    QStringList fileNames_;
    QString folder_;
    std::atomic<bool> overwrite_{false};
    std::atomic<TVaYProtocol> protocol_{TVaYProtocol::YModem};
};
