// xmodem-cli as a script runs it: its log lines and exit status, against lrzsz (XModem and
// YMODEM batches), against itself in streaming mode, on a silent line, and with a bad command
// line or port.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "pty_pair.h"
#include "socat_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// Compared as a whole list, so one extra line, such as a reported error, fails the test.
const QStringList kGoodLog{"Transfer started.", "Transfer ended.", "Exitcode: 0"};

struct Run {
    // Stays -1 for a program that crashed or had to be killed, which no test here accepts.
    int exitCode = -1;
    QStringList lines;
    QByteArray errors;
};

void start(QProcess &cli, const QStringList &args) {
    cli.start(testsupport::binPath(QStringLiteral("xmodem-cli")), args);
}

// Waits with the event loop running, so the output of other processes is still collected
// meanwhile. A program that hangs for two minutes is killed, which makes its exit status a crash
// and the result -1.
Run finish(QProcess &cli) {
    Run run;
    if (!QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 120000)) {
        cli.kill();
        cli.waitForFinished();
    }
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    // The newline after the last log line would otherwise add an empty string to the list.
    run.lines = QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = cli.readAllStandardError();
    return run;
}

// The program's first line, which it prints once its engine listens (the port purged).
bool transferStarted(QProcess &cli) {
    // Peeking leaves the line in the process's buffer, so finish() still returns it as the first
    // entry of the log.
    return QTest::qWaitFor([&] { return cli.peek(64).startsWith(kGoodLog.first().toUtf8()); }, 30000);
}

Run runCli(const QStringList &args) {
    QProcess cli;
    start(cli, args);
    return finish(cli);
}
} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data fills the table of
// rows for the slot whose name it extends.
class TestXModemCli : public QObject {
    Q_OBJECT

private slots:
    void transfersWithLrzsz_data();
    void transfersWithLrzsz();
    void batchWithLrzsz_data();
    void batchWithLrzsz();
    void streamsToItself();
    void silentLineEndsAfterMaxErrors();
    void vanishingPortEndsAtOnce();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void helpPrintsTheUsage_data();
    void helpPrintsTheUsage();
};

// XModem carries no file length, so the expected content includes the padding of the last block.
// The 5000 bytes become 5120 in each row, as 5 blocks of 1024 or 40 blocks of 128.
void TestXModemCli::transfersWithLrzsz_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray data = pattern(5000);
    QTest::newRow("send to rx -c") << "rx -c -b out.bin" << QStringList{"send", "in.bin"} << "out.bin"
                                   << padded(data, 1024);
    // The sender follows the receiver: asked with NAK it sends 128-byte blocks.
    QTest::newRow("send to rx, --protocol ignored") << "rx -b out.bin" << QStringList{"send", "--protocol", "1k", "in.bin"}
                                                    << "out.bin" << padded(data, 128);
    // The fill byte is spelled out because this padding comes from sx and not from the engine.
    QTest::newRow("receive from sx") << "sx in.bin" << QStringList{"receive", "got.bin"} << "got.bin"
                                     << padded(data, 128, '\x1a');
    // The sender may mix 1K and 128-byte blocks; the expected file is the same 5120 bytes either
    // way.
    QTest::newRow("receive from sx -k") << "sx -k in.bin" << QStringList{"receive", "--protocol", "1k", "got.bin"}
                                        << "got.bin" << padded(data, 128, '\x1a');
}

void TestXModemCli::transfersWithLrzsz() {
    QFETCH(QString, peer);
    QFETCH(QStringList, args);
    QFETCH(QString, received);
    QFETCH(QByteArray, expected);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("in.bin")), pattern(5000)));
    const QString dev = work.filePath(QStringLiteral("dev"));
    const bool cliSends = args.first() == QLatin1String("send");
    // When the program receives, sx may start first, because a sender waits to be asked.
    SocatPeer lrzsz(work.path(), dev, peer, cliSends ? SocatPeer::Start::OnRelease : SocatPeer::Start::AtOnce);
    QVERIFY(lrzsz.waitForDevice());
    QProcess cli;
    // The rows name their files without a folder, so the program has to run inside the temporary
    // one.
    cli.setWorkingDirectory(work.path());
    start(cli, QStringList{"--port", dev} + args);
    // rx asks at once: it starts once the sender listens.
    if (cliSends) {
        QVERIFY(transferStarted(cli));
        lrzsz.release();
    }
    const Run run = finish(cli);
    QCOMPARE(run.lines, kGoodLog);
    QCOMPARE(run.exitCode, 0);
    // The peer has to end well too: a good log on our side alone would not show that lrzsz agreed.
    QVERIFY(lrzsz.waitForSuccess());
    QVERIFY(testsupport::readFile(work.filePath(received)) == expected);
}

void TestXModemCli::batchWithLrzsz_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("folder");
    // The shell changes folder first, so that the received files do not meet the sources of the
    // same names in the parent folder. With exec, rb takes the shell's place and its exit status
    // is what the peer reports.
    QTest::newRow("send two files to rb") << "sh -c \"cd to && exec rb --ymodem\"" << QStringList{"send", "a.bin", "b.bin"} << "to";
    QTest::newRow("receive two files from sb -k") << "sb --ymodem -k a.bin b.bin" << QStringList{"receive", "to"} << "to";
}

void TestXModemCli::batchWithLrzsz() {
    QFETCH(QString, peer);
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(folder));
    // Neither length is a multiple of 128, so the exact comparisons at the end hold only if the
    // block padding has been cut off again.
    const QByteArray a = pattern(5000, 1), b = pattern(130, 2);
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("a.bin")), a));
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("b.bin")), b));
    const QString dev = work.filePath(QStringLiteral("dev"));
    // The command goes in a script: socat's own quoting would take the shell's.
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("peer.sh")), peer.toUtf8()));
    // rb asks at once: it starts once our side listens.
    const bool cliSends = args.first() == QLatin1String("send");
    SocatPeer lrzsz(work.path(), dev, QStringLiteral("sh peer.sh"),
                    cliSends ? SocatPeer::Start::OnRelease : SocatPeer::Start::AtOnce);
    QVERIFY(lrzsz.waitForDevice());
    QProcess cli;
    cli.setWorkingDirectory(work.path());
    start(cli, QStringList{"--port", dev, "--protocol", "ymodem"} + args);
    if (cliSends) {
        QVERIFY(transferStarted(cli));
        lrzsz.release();
    }
    const Run run = finish(cli);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(lrzsz.waitForSuccess());
    const bool sending = args.first() == QLatin1String("send");
    // A sender logs the names as given on the command line, a receiver the paths it writes to,
    // such as to/a.bin.
    const QString aName = sending ? QStringLiteral("a.bin") : folder + QStringLiteral("/a.bin");
    const QString bName = sending ? QStringLiteral("b.bin") : folder + QStringLiteral("/b.bin");
    // The log is built in the order it must appear: for each file its File line, when receiving
    // also the name it is stored under, then its Done line.
    QStringList expected{"Transfer started.", "File: " + aName + ", 5000 bytes"};
    if (!sending)
        expected.append("Receiving \"a.bin\" as " + aName);
    expected.append({"Done: " + aName + ", 5000 bytes", "File: " + bName + ", 130 bytes"});
    if (!sending)
        expected.append("Receiving \"b.bin\" as " + bName);
    expected.append({"Done: " + bName + ", 130 bytes", "Transfer ended.", "Exitcode: 0"});
    QCOMPARE(run.lines, expected);
    // In both directions the copies end up in the folder named by the row; the sources stay beside
    // it.
    QVERIFY(testsupport::readFile(work.filePath(folder + QStringLiteral("/a.bin"))) == a);
    QVERIFY(testsupport::readFile(work.filePath(folder + QStringLiteral("/b.bin"))) == b);
}

void TestXModemCli::streamsToItself() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString a = work.filePath(QStringLiteral("a")), b = work.filePath(QStringLiteral("b"));
    QProcess link;
    // socat makes two pseudo-terminals and copies between them, which stands in for a cable; raw
    // mode without echo keeps the terminal layer from altering or returning bytes.
    link.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    // The links appear only once socat has made the terminals, and neither program could open its
    // port before that.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(a) && QFile::exists(b); }, 10000));
    // Three bytes beyond 200 blocks force a 201st that is nearly all padding.
    const QByteArray data = pattern(200 * 1024 + 3);
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("in.bin")), data));
    QProcess sender, receiver;
    // No protocol is given here: the sender takes streaming mode from the receiver's request.
    start(sender, {"send", "--port", a, work.filePath(QStringLiteral("in.bin"))});
    QVERIFY(transferStarted(sender)); // the sender listens before the receiver asks
    // The buffer holds the whole stream, 201 blocks of 1029 bytes or 206829 in all, so it cannot
    // overflow however late the receiver's worker gets to run. Streaming has no ACK per block that
    // would hold the sender back.
    start(receiver, {"receive", "--port", b, "--protocol", "g", "--buffer-size", "262144",
                     work.filePath(QStringLiteral("out.bin"))});
    QCOMPARE(finish(receiver).lines, kGoodLog);
    QCOMPARE(finish(sender).lines, kGoodLog);
    QVERIFY(testsupport::readFile(work.filePath(QStringLiteral("out.bin"))) == padded(data, 1024));
    // The terminals vanish with socat, so it may end only after both programs have finished.
    link.kill();
    link.waitForFinished();
}

// With a limit of 3 the first two time-outs are logged as errors, and the third ends the transfer
// with -9 instead of a line of its own.
void TestXModemCli::silentLineEndsAfterMaxErrors() {
    testsupport::PtyPair line;
    QVERIFY(line.isValid());
    QTemporaryDir work;
    const Run run = runCli({"receive", "--port", line.devicePath(), "--timeout", "100", "--max-errors", "3",
                            work.filePath(QStringLiteral("got.bin"))});
    QCOMPARE(run.lines, (QStringList{"Transfer started.", "Error: -1", "Error: -1", "Transfer ended.", "Exitcode: -9"}));
    // The process status only tells success from failure; the engine's own code is found in the
    // log.
    QCOMPARE(run.exitCode, 1);
    // The first request is a NAK, as the default protocol asks for checksum blocks.
    QCOMPARE(line.read(1), QByteArray("\x15"));
}

// With the default time-out of a minute, only the loss of the port can end this in time.
void TestXModemCli::vanishingPortEndsAtOnce() {
    // Held by pointer so that the test can close the terminal while the program still uses it.
    auto line = std::make_unique<testsupport::PtyPair>();
    QVERIFY(line->isValid());
    QTemporaryDir work;
    QProcess cli;
    start(cli, {"receive", "--port", line->devicePath(), "--protocol", "1k", work.filePath(QStringLiteral("got.bin"))});
    // The request proves that the program has opened the port and begun the transfer; closing the
    // line earlier would test a failed opening instead.
    QCOMPARE(line->read(1, 30000), QByteArray("C"));
    line.reset();
    const Run run = finish(cli);
    // No error line is expected between start and end: a lost port is not counted as a time-out
    // and tried again.
    QCOMPARE(run.lines, (QStringList{"Transfer started.", "Transfer ended.", "Exitcode: -10"}));
    QCOMPARE(run.exitCode, 1);
    // 19 is ENODEV on Linux, and the text behind it is the system's message for that number.
    QVERIFY2(run.errors.contains("Read error (19), No such device"), run.errors.constData());
}

// Each row breaks one rule. The rows with /dev/null name a path that exists, so the port's absence
// is not what they are about.
void TestXModemCli::refusesBadCommandLines_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no port") << QStringList{"send", "f.bin"};
    QTest::newRow("no file") << QStringList{"send", "--port", "/dev/null"};
    QTest::newRow("unknown direction") << QStringList{"copy", "--port", "/dev/null", "f.bin"};
    QTest::newRow("unknown protocol") << QStringList{"receive", "--port", "/dev/null", "--protocol", "z", "f.bin"};
    QTest::newRow("timeout not a number") << QStringList{"receive", "--port", "/dev/null", "--timeout", "x", "f.bin"};
    // This command line is well formed; what fails is opening the port.
    QTest::newRow("port that does not exist") << QStringList{"send", "--port", "/no/such/tty", "f.bin"};
    QTest::newRow("two files for XModem") << QStringList{"send", "--port", "/dev/null", "a.bin", "b.bin"};
    QTest::newRow("two folders for YMODEM")
        << QStringList{"receive", "--protocol", "ymodem", "--port", "/dev/null", "a", "b"};
    // This row and the next show that --overwrite needs both a YMODEM protocol and the receiving
    // direction: here the protocol is wrong, there the direction.
    QTest::newRow("--overwrite for XModem") << QStringList{"receive", "--overwrite", "--port", "/dev/null", "f.bin"};
    QTest::newRow("--overwrite when sending")
        << QStringList{"send", "--protocol", "ymodem-g", "--overwrite", "--port", "/dev/null", "f.bin"};
}

// Standard output has to stay empty, which also shows that no transfer was started; the reason
// goes to standard error behind the program's name.
void TestXModemCli::refusesBadCommandLines() {
    QFETCH(QStringList, args);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.lines.isEmpty());
    QVERIFY(run.errors.startsWith("xmodem-cli: "));
}

void TestXModemCli::helpPrintsTheUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    // The port does not exist, so a status of 0 shows that help is answered before a port is
    // opened.
    QTest::newRow("beside a transfer's arguments") << QStringList{"send", "--port", "/no/such/tty", "--help", "f.bin"};
}

void TestXModemCli::helpPrintsTheUsage() {
    QFETCH(QStringList, args);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 0);
    // Help that was asked for is regular output, unlike a refusal, so nothing may reach standard
    // error.
    QVERIFY2(run.errors.isEmpty(), run.errors.constData());
    QVERIFY2(!run.lines.isEmpty() && run.lines.first().startsWith("usage: xmodem-cli send|receive --port DEVICE"),
             qPrintable(run.lines.join('\n')));
    // An option from further down the text shows that more than the opening line was printed.
    QVERIFY(run.lines.join('\n').contains("--buffer-size BYTES"));
}

// Runs on a core application without a display; its event loop is what QProcess and the waits
// above depend on.
QTEST_GUILESS_MAIN(TestXModemCli)
#include "test_xmodem_cli.moc"
