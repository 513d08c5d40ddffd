#include "session_log.h"

#include <QFileInfo>
#include <sys/file.h>

namespace sessionlog {

namespace {
// Collected bytes go to the file once there are this many (a flood), else at the next flush.
constexpr qsizetype kWriteSize = 256 * 1024;
} // namespace

SessionLog::SessionLog(const LogChoice &choice, qint64 nowMs)
    : choice_(choice), stamps_(choice.timestamps, nowMs), file_(choice.path) {
    pending_.reserve(kWriteSize * 2);
}

std::unique_ptr<SessionLog> SessionLog::open(const LogChoice &choice, qint64 nowMs, QString &error) {
    const QFileInfo info(choice.path);
    if (info.isDir()) {
        error = QStringLiteral("Cannot log to %1: it is a folder").arg(choice.path);
        return nullptr;
    }
    std::unique_ptr<SessionLog> log(new SessionLog(choice, nowMs));
    // A file is opened for appending in both cases and emptied only once locked: a file
    // another log holds is refused untouched. A device (/dev/null) has no end to go to.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (info.exists() && !info.isFile() ? QIODevice::NotOpen : QIODevice::Append);
    if (!log->file_.open(mode)) {
        error = QStringLiteral("Cannot log to %1: %2").arg(choice.path, log->file_.errorString());
        return nullptr;
    }
    if (::flock(log->file_.handle(), LOCK_EX | LOCK_NB) != 0) {
        error = QStringLiteral("Cannot log to %1: another log is writing it").arg(choice.path);
        return nullptr;
    }
    if (!choice.append && info.isFile() && !log->file_.resize(0)) {
        error = QStringLiteral("Cannot log to %1: %2").arg(choice.path, log->file_.errorString());
        return nullptr;
    }
    return log;
}

SessionLog::~SessionLog() { flush(); }

void SessionLog::received(QByteArrayView bytes, qint64 atMs) {
    if (failed_)
        return;
    if (choice_.format == LogFormat::Raw)
        pending_.append(bytes);
    else
        text_.add(Direction::Received, bytes, [&] { return stamps_.text(atMs); }, pending_);
    flushWhenFull();
}

void SessionLog::sent(QByteArrayView bytes, qint64 atMs) {
    if (failed_ || choice_.format == LogFormat::Raw || !choice_.logSent)
        return;
    text_.add(Direction::Sent, bytes, [&] { return stamps_.text(atMs); }, pending_);
    flushWhenFull();
}

void SessionLog::note(const QString &text, qint64 atMs) {
    if (failed_ || choice_.format == LogFormat::Raw)
        return;
    text_.addLine(stamps_.text(atMs), QByteArray("--- ") + text.toUtf8(), pending_);
    flushWhenFull();
}

void SessionLog::flushWhenFull() {
    if (pending_.size() >= kWriteSize)
        flush();
}

void SessionLog::flush() {
    if (failed_ || pending_.isEmpty())
        return;
    const char *at = pending_.constData();
    qint64 left = pending_.size();
    while (left > 0) {
        const qint64 written = file_.write(at, left);
        if (written <= 0) {
            failed_ = true;
            error_ = QStringLiteral("Writing the log %1 failed: %2; logging stopped")
                         .arg(choice_.path, file_.errorString());
            pending_.clear();
            return;
        }
        at += written;
        left -= written;
    }
    pending_.resize(0); // its memory kept for what comes next
}

} // namespace sessionlog
