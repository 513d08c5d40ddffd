// The ANSI terminal mode through a real window in an X server of its own, with a Python REPL
// (GNU readline) as the board: lines typed with real key events (xdotool), run, recalled with
// Up and edited with the cursor keys. What the board received is recorded by socat, which
// stands between the port and the REPL; what the screen shows is read from the text area.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include "ansi_screen.h"
#include "nerva_com.h"
#include "terminal_view.h"
#include "text_transfer_dialog.h"
#include "test_files.h"
#include "va_comm.h"
#include "window_fixture.h"
#include "x_session.h"

using testsupport::XSession;
using windowtest::Windows;

namespace {
// Generous bounds that only stop a test that went wrong.
constexpr int kBoundMs = 20000;
const QByteArray kAnsiOn("[Window]\nAnsiTerminal=1\n");

// `python3 -i` on a pseudo-terminal of its own, behind a pseudo-terminal for the port, with
// socat in between recording the bytes that go to the REPL.
class PythonBoard {
public:
    explicit PythonBoard(QSize screen) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
        environment.insert(QStringLiteral("COLUMNS"), QString::number(screen.width()));
        environment.insert(QStringLiteral("LINES"), QString::number(screen.height()));
        environment.insert(QStringLiteral("HOME"), folder_.path()); // no history of other runs
        environment.insert(QStringLiteral("INPUTRC"), QStringLiteral("/dev/null"));
        environment.remove(QStringLiteral("PYTHONSTARTUP"));
        socat_.setProcessEnvironment(environment);
        socat_.setProcessChannelMode(QProcess::ForwardedChannels);
        socat_.start(QStringLiteral("socat"),
                     {QStringLiteral("-r"), sentFile(), QStringLiteral("PTY,link=%1,rawer").arg(devicePath()),
                      QStringLiteral("EXEC:python3 -q -i,pty,setsid,ctty,stderr,sane")});
    }
    ~PythonBoard() {
        socat_.terminate();
        if (!socat_.waitForFinished(kBoundMs))
            socat_.kill();
        socat_.waitForFinished();
    }
    PythonBoard(const PythonBoard &) = delete;
    PythonBoard &operator=(const PythonBoard &) = delete;

    bool waitForDevice() {
        return socat_.waitForStarted(kBoundMs) && QTest::qWaitFor([&] { return QFile::exists(devicePath()); }, kBoundMs);
    }
    QString devicePath() const { return folder_.filePath(QStringLiteral("board")); }
    // Every byte the REPL was sent so far.
    QByteArray sent() const { return testsupport::readFile(sentFile()); }

private:
    QString sentFile() const { return folder_.filePath(QStringLiteral("sent")); }

    QTemporaryDir folder_;
    QProcess socat_;
};

// The screen's rows as shown, trailing blanks cut, the empty rows below the last text left out.
QStringList screenRows(TfrmTerm &t) {
    t.terminalText();
    const int rows = AnsiScreen::screenSize(*t.mmoTerm).height();
    QStringList shown;
    QTextBlock block = t.mmoTerm->document()->lastBlock();
    for (int i = 0; i < rows && block.isValid(); ++i, block = block.previous()) {
        QString text = block.text();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        shown.prepend(text);
    }
    while (!shown.isEmpty() && shown.last().isEmpty())
        shown.removeLast();
    return shown;
}

bool endsWith(const QStringList &rows, const QStringList &tail) {
    return rows.size() >= tail.size() && rows.mid(rows.size() - tail.size()) == tail;
}
} // namespace

class TestAnsiReplWindow : public QObject {
    Q_OBJECT
public:
    explicit TestAnsiReplWindow(XSession &session) : session_(session) {}

private slots:
    void lineRecalledAndEdited_data();
    void lineRecalledAndEdited();

private:
    // One xdotool command ("type TEXT" or "key NAME..."), as real key events into the
    // focused window.
    bool xdotool(const QString &command) const;
    bool focusTerminal(TfrmTerm &t) const;

    XSession &session_;
};

bool TestAnsiReplWindow::xdotool(const QString &command) const {
    const qsizetype space = command.indexOf(QLatin1Char(' '));
    const QString verb = command.left(space);
    QStringList arguments{verb, QStringLiteral("--delay"), QStringLiteral("20")};
    if (verb == QStringLiteral("type"))
        arguments << command.mid(space + 1);
    else
        arguments << command.mid(space + 1).split(QLatin1Char(' '));
    return session_.run(QStringLiteral("xdotool"), arguments).has_value();
}

bool TestAnsiReplWindow::focusTerminal(TfrmTerm &t) const {
    if (!session_.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QString::number(t.winId())}))
        return false;
    t.mmoTerm->setFocus();
    return QTest::qWaitFor([&] { return t.isActiveWindow() && t.mmoTerm->hasFocus(); }, kBoundMs);
}

void TestAnsiReplWindow::lineRecalledAndEdited_data() {
    // The keys that edit the recalled "print(x*2)" (the cursor at its end), what the board
    // receives for them, and the line and result the REPL then shows.
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");
    QTest::newRow("Up, Left, BackSpace") << QStringList{"key Up Left BackSpace", "type 3", "key Return"}
                                         << QByteArray("\x1b[A\x1b[D\b3\r") << ">>> print(x*3)" << "126";
    QTest::newRow("Up, Left twice, Delete") << QStringList{"key Up Left Left Delete", "type 5", "key Return"}
                                            << QByteArray("\x1b[A\x1b[D\x1b[D\x1b[3~5\r") << ">>> print(x*5)" << "210";
    QTest::newRow("Up, Home, End, BackSpace twice")
        << QStringList{"key Up Home End BackSpace BackSpace", "type 1)", "key Return"}
        << QByteArray("\x1b[A\x1b[H\x1b[F\b\b1)\r") << ">>> print(x*1)" << "42";
}

void TestAnsiReplWindow::lineRecalledAndEdited() {
    QFETCH(QStringList, edit);
    QFETCH(QByteArray, sent);
    QFETCH(QString, line);
    QFETCH(QString, result);
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    // readline redraws a line after a bare CR (Home): "Add LF" off, as for any such board.
    w.transfer().chkAddLF->setChecked(false);
    QVERIFY(w.showAndActivate());
    PythonBoard board(AnsiScreen::screenSize(*t.mmoTerm));
    QVERIFY(board.waitForDevice());
    t.VaComm1->SetPortName(board.devicePath());
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    QTRY_VERIFY_WITH_TIMEOUT(endsWith(screenRows(t), {">>>"}), kBoundMs);
    QVERIFY(focusTerminal(t));

    QVERIFY(xdotool("type x = 6*7"));
    QVERIFY(xdotool("key Return"));
    QTRY_VERIFY_WITH_TIMEOUT(endsWith(screenRows(t), {">>> x = 6*7", ">>>"}), kBoundMs);
    QVERIFY(xdotool("type print(x*2)"));
    QVERIFY(xdotool("key Return"));
    QTRY_VERIFY_WITH_TIMEOUT(endsWith(screenRows(t), {">>> print(x*2)", "84", ">>>"}), kBoundMs);
    for (const QString &command : edit)
        QVERIFY(xdotool(command));

    const QByteArray typed = "x = 6*7\rprint(x*2)\r" + sent;
    QTRY_COMPARE_WITH_TIMEOUT(board.sent(), typed, kBoundMs);
    const QStringList expected{">>> x = 6*7", ">>> print(x*2)", "84", line, result, ">>>"};
    QTRY_VERIFY2_WITH_TIMEOUT(endsWith(screenRows(t), expected), qPrintable(screenRows(t).join(QLatin1Char('\n'))),
                              kBoundMs);
    const QByteArray shown = t.terminalText();
    for (const char *raw : {"[K", "[D", "[C", "[A", "\x1b", "?2004"})
        QVERIFY2(!shown.contains(raw), shown.constData());
}

NERVA_X_TEST_MAIN(TestAnsiReplWindow)
#include "test_ansi_repl_window.moc"
