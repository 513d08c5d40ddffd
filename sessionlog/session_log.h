#pragma once
// One log file of a terminal session. Everything given to it is collected in memory and
// written to the file when a good amount has come and whenever `flush` is called (the window
// calls it twice a second), so a flood costs few writes and a killed program loses at most
// the last second. The file is locked while open, so two logs (of this program or another
// instance) never write into one file. A write that fails ends the log: `failed` is set,
// `error` says why, what was written stays in the file, and every later call does nothing.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

#include "text_log_writer.h"
#include "timestamps.h"

namespace sessionlog {

enum class LogFormat {
    Text, // received text, lines stamped; sent text and the program's lines when asked
    Raw,  // the received bytes exactly as they came, nothing added
};

struct LogChoice {
    QString path;
    LogFormat format = LogFormat::Text;
    bool append = true; // false: the file is emptied first
    TimestampStyle timestamps = TimestampStyle::None;
    bool logSent = false; // text format only: raw never mixes sent bytes in
};

class SessionLog {
public:
    // The log, or nothing and the reason in `error` (naming the file).
    // Times are milliseconds since the epoch; `nowMs` is the log's start.
    static std::unique_ptr<SessionLog> open(const LogChoice &choice, qint64 nowMs, QString &error);
    // Writes what is collected, then closes the file.
    ~SessionLog();
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    const LogChoice &choice() const { return choice_; }

    // Bytes from the board, `atMs` the time they arrived.
    void received(QByteArrayView bytes, qint64 atMs);
    // Bytes sent to the board (kept in the text format when the choice asks for it).
    void sent(QByteArrayView bytes, qint64 atMs);
    // A line of the program's own (text format only): the port opened, a transfer ended.
    void note(const QString &text, qint64 atMs);

    // Writes what is collected to the file and hands it to the system.
    void flush();
    bool failed() const { return failed_; }
    const QString &error() const { return error_; }

private:
    SessionLog(const LogChoice &choice, qint64 nowMs);
    void flushWhenFull();

    LogChoice choice_;
    Timestamps stamps_;
    QFile file_;
    QByteArray pending_;
    TextLogWriter text_;
    bool failed_ = false;
    QString error_;
};

} // namespace sessionlog
