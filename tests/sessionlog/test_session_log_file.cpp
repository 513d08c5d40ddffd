// The log file on real files: raw bytes kept exactly, appending that never truncates, files
// that cannot be logged to refused with the name and the reason and left as they were, one
// file never written by two logs, and a write that fails (a full disk, a file size limit)
// ending the log once with what was written kept.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "permission_checks.h"
#include "session_log.h"

using namespace sessionlog;

namespace {
// A file that cannot be opened reads as empty. The callers all expect some bytes, so that case
// fails their comparison.
QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

LogChoice choiceFor(const QString &path, LogFormat format = LogFormat::Text, bool append = true) {
    LogChoice choice;
    choice.path = path;
    choice.format = format;
    choice.append = append;
    return choice;
}

// Returns null when the log is refused and prints the reason, since the caller's QVERIFY would
// show only that the pointer was null.
std::unique_ptr<SessionLog> opened(const LogChoice &choice) {
    QString error;
    auto log = SessionLog::open(choice, QDateTime::currentMSecsSinceEpoch(), error);
    if (!log)
        qWarning("%s", qPrintable(error));
    return log;
}

// The byte at position i is i % 256, so a lost or doubled byte shifts all that follow it, and NUL,
// CR and LF are among them.
QByteArray everyByteValue(int rounds) {
    QByteArray bytes;
    for (int r = 0; r < rounds; ++r)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes;
}

// The file size limit of this process for as long as the object lives; past it a write
// fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without privileges. The signal is ignored before the limit applies,
    // so no write can meet the limit with the signal still active.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the signal gets its old handling back only after the low limit is
    // gone.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};
} // namespace

// Several tests hold the log in an inner block, because closing it writes out the bytes still
// collected; the file is read only after that block has ended.
class TestSessionLogFile : public QObject {
    Q_OBJECT
private slots:
    void rawKeepsEveryByte();
    void appendOrOverwrite_data();
    void appendOrOverwrite();
    void textLinesStampedAndMarked();
    void collectedBytesReachTheFileAtAFlush();
    void refusedFiles_data();
    void refusedFiles();
    void oneFileOneLog();
    void fullDiskEndsTheLogOnce();
    void failingWriteKeepsWhatWasWritten();
};

void TestSessionLogFile::rawKeepsEveryByte() {
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.log");
    const QByteArray stream = everyByteValue(3000); // past the collecting size a few times
    {
        LogChoice choice = choiceFor(path, LogFormat::Raw);
        choice.timestamps = TimestampStyle::DateAndTime; // raw adds nothing, whatever is chosen
        choice.logSent = true;
        auto log = opened(choice);
        QVERIFY(log);
        // 777 is odd, so the pieces start at ever different byte values instead of falling in step
        // with the 256-byte pattern. The last piece is shorter: 768000 = 988 * 777 + 324.
        for (qsizetype at = 0; at < stream.size(); at += 777) {
            log->received(QByteArrayView(stream).sliced(at, qMin<qsizetype>(777, stream.size() - at)),
                          QDateTime::currentMSecsSinceEpoch());
            // Sent bytes and notes are mixed in between the pieces, and neither may leave a trace
            // in a raw log, even with logSent set.
            log->sent("typed", QDateTime::currentMSecsSinceEpoch());
            log->note(QStringLiteral("Port closed"), QDateTime::currentMSecsSinceEpoch());
        }
        QVERIFY(!log->failed());
    }
    QCOMPARE(contents(path), stream);
}

void TestSessionLogFile::appendOrOverwrite_data() {
    QTest::addColumn<bool>("append");
    QTest::newRow("append") << true;
    QTest::newRow("overwrite") << false;
}

void TestSessionLogFile::appendOrOverwrite() {
    QFETCH(bool, append);
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.log");
    const QByteArray earlier = everyByteValue(1024); // more than any first write
    QVERIFY(put(path, earlier));
    {
        auto log = opened(choiceFor(path, LogFormat::Raw, append));
        QVERIFY(log);
        log->received("new", QDateTime::currentMSecsSinceEpoch());
    }
    // Overwriting has to empty the file first: writing "new" over the start alone would leave the
    // rest of the 256 KiB behind it.
    QCOMPARE(contents(path), append ? earlier + "new" : QByteArray("new"));
}

void TestSessionLogFile::textLinesStampedAndMarked() {
    QTemporaryDir dir;
    const QString path = dir.filePath("text.log");
    LogChoice choice = choiceFor(path);
    choice.timestamps = TimestampStyle::DateAndTime;
    choice.logSent = true;
    const qint64 at = QDateTime(QDate(2026, 12, 21), QTime(14, 3, 7, 123)).toMSecsSinceEpoch();
    {
        QString error;
        // Opened directly, because opened() would pass the current time instead of the fixed one.
        auto log = SessionLog::open(choice, at, error);
        QVERIFY(log);
        log->note(QStringLiteral("Port /dev/ttyUSB0 opened"), at);
        log->received("boot\r\nok> ", at);
        // The prompt "ok> " is still open here, so it is ended with an LF before the marked line
        // starts. The CR of "help" gets its LF too, which makes the CR LF received next an empty
        // line with its own stamp, 123 + 9 = 132 ms.
        log->sent("help\r", at + 5);
        log->received("\r\nusage\r\n", at + 9);
    }
    QCOMPARE(contents(path), QByteArray("[2026-12-21 14:03:07.123] --- Port /dev/ttyUSB0 opened\n"
                                        "[2026-12-21 14:03:07.123] boot\r\n"
                                        "[2026-12-21 14:03:07.123] ok> \n"
                                        "[2026-12-21 14:03:07.128] > help\r\n"
                                        "[2026-12-21 14:03:07.132] \r\n"
                                        "[2026-12-21 14:03:07.132] usage\r\n"));
}

void TestSessionLogFile::collectedBytesReachTheFileAtAFlush() {
    QTemporaryDir dir;
    const QString path = dir.filePath("flush.log");
    auto log = opened(choiceFor(path, LogFormat::Raw));
    QVERIFY(log);
    log->received("line one\n", QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(QFileInfo(path).size(), 0); // collected, not written a byte at a time
    // contents() opens the file a second time, so it sees only what the log has really handed to
    // the system.
    log->flush();
    QCOMPARE(contents(path), QByteArray("line one\n")); // in the file while the log stays open
}

void TestSessionLogFile::refusedFiles_data() {
    QTest::addColumn<QString>("name"); // below the temporary folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder" << "it is a folder";
    // This reason and "Permission denied" are parts of the system's own messages, while "it is a
    // folder" is the log's wording.
    QTest::newRow("in a folder that is not there") << "missing/x.log" << "No such file";
    QTest::newRow("in a folder that takes no file") << "locked/x.log" << "Permission denied";
    QTest::newRow("a file that may not be written") << "readonly.log" << "Permission denied";
}

void TestSessionLogFile::refusedFiles() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    // Without the write bit no file can be created in the folder. The execute bit stays, so that
    // the check below can look inside and see that x.log is not there.
    QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(put(dir.filePath("readonly.log"), "kept"));
    QVERIFY(QFile::setPermissions(dir.filePath("readonly.log"), QFile::ReadOwner));
    // Switched on after the files are set up and before the log is opened; as root the open would
    // otherwise succeed despite the permission bits.
    const PermissionChecksOn checks;
    const QString path = dir.filePath(name);
    QString error;
    // Asks to overwrite, the choice that would do harm if the file were emptied before it was
    // refused.
    const auto log = SessionLog::open(choiceFor(path, LogFormat::Text, false), QDateTime::currentMSecsSinceEpoch(), error);
    QVERIFY(!log);
    QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath("locked/x.log")));
    QCOMPARE(contents(dir.filePath("readonly.log")), QByteArray("kept"));
}

void TestSessionLogFile::oneFileOneLog() {
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.log");
    auto first = opened(choiceFor(path, LogFormat::Raw));
    QVERIFY(first);
    first->received("first", QDateTime::currentMSecsSinceEpoch());
    // The flush puts bytes into the file, so there is something to lose if the second open were to
    // empty it.
    first->flush();
    QString error;
    // An overwrite asked for by a second log must not empty the first one's file.
    QVERIFY(!SessionLog::open(choiceFor(path, LogFormat::Raw, false), QDateTime::currentMSecsSinceEpoch(), error));
    QVERIFY2(error.contains(path) && error.contains("another log"), qPrintable(error));
    QCOMPARE(contents(path), QByteArray("first"));
    // Closing the first log is what gives the file up; until then every other open in this test is
    // refused.
    first.reset();
    QVERIFY(opened(choiceFor(path, LogFormat::Raw))); // free again once the first has closed
}

void TestSessionLogFile::fullDiskEndsTheLogOnce() {
    // On Linux /dev/full opens like any file, but each write to it fails with ENOSPC, so the log
    // starts well and fails later.
    auto log = opened(choiceFor(QStringLiteral("/dev/full"), LogFormat::Raw, false));
    QVERIFY(log);
    log->received("x", QDateTime::currentMSecsSinceEpoch());
    QVERIFY(!log->failed()); // collected: the failure shows at the write
    log->flush();
    QVERIFY(log->failed());
    QVERIFY2(log->error().contains("/dev/full") && log->error().contains("No space left"), qPrintable(log->error()));
    const QString error = log->error();
    // 1 MiB is more than the log collects, so a log that had not stopped would have to write here
    // and not only at the flush.
    log->received(everyByteValue(4096), QDateTime::currentMSecsSinceEpoch()); // nothing more is tried
    log->flush();
    QCOMPARE(log->error(), error);
}

void TestSessionLogFile::failingWriteKeepsWhatWasWritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath("limited.log");
    const QByteArray stream = everyByteValue(4096); // 1 MiB
    // 300 KiB is 307200 bytes, well inside the 1 MiB stream, so the limit is met while bytes are
    // still coming in.
    constexpr qint64 kLimit = 300 * 1024;
    {
        auto log = opened(choiceFor(path, LogFormat::Raw));
        QVERIFY(log);
        // Declared after the log and so destroyed before it: the log closes with the limit already
        // lifted. If it tried its remaining bytes again then, the file would grow past kLimit and
        // the size check below would fail.
        const FileSizeLimit limit(kLimit);
        for (qsizetype at = 0; at < stream.size() && !log->failed(); at += 4096)
            log->received(QByteArrayView(stream).sliced(at, 4096), QDateTime::currentMSecsSinceEpoch());
        log->flush();
        QVERIFY(log->failed());
        QVERIFY2(log->error().contains(path), qPrintable(log->error()));
    }
    const QByteArray kept = contents(path);
    // The write that meets the limit is cut short by the system and not refused whole, so the file
    // is filled exactly to the limit; only the next write fails.
    QCOMPARE(kept.size(), kLimit);
    QCOMPARE(kept, stream.left(kLimit));
}

QTEST_GUILESS_MAIN(TestSessionLogFile)
#include "test_session_log_file.moc"
