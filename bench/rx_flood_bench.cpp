// Floods the terminal window with received text and measures how fast it takes it in.
//   rx_flood_bench MIB [--ansi] [--stream plain|coloured] [--save FILE]
// The main window runs as in the program, its port opened on a pseudo-terminal; a thread
// plays the board and writes MIB MiB as fast as the port takes them: 78-character plain
// lines, or a firmware log with a colour at every line's start (bench/flood_streams.h).
// --ansi turns on the ANSI terminal mode. The window is sized so that the ANSI screen would
// be 80x24 in either mode. Prints MB/s absorbed (the writer done) and displayed (the last
// line painted, read from the text area without forcing a paint), and the CPU seconds per
// MiB the terminal spent (the writer thread's own time left out).
// --save FILE writes the stream, ending in its marker line, to FILE and ends: a peer
// terminal can be timed on the same bytes.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>

#include "ansi_screen.h"
#include "flood_streams.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "terminal_view.h"
#include "va_comm.h"
#include "user_dialogs.h"

namespace {
const QByteArray kMarker("END-OF-FLOOD");

// MIB MiB of the stream, its last line the marker.
QByteArray floodStream(int mib, bool coloured) {
    const QByteArray end = "\r\n" + kMarker;
    const qsizetype size = qsizetype(mib) * 1024 * 1024 - end.size();
    QByteArray stream = coloured ? bench::colouredLog(size) : bench::plainLines(size);
    if (coloured)
        stream += "\x1b[0m"; // the cut may have left a line's colour on
    return stream + end;
}

// Grows or shrinks the window until the ANSI screen its text area holds is 80x24.
void sizeTo80x24(TfrmTerm &term) {
    const QFontMetricsF metrics(term.mmoTerm->font());
    for (int i = 0; i < 20; ++i) {
        const QSize screen = AnsiScreen::screenSize(*term.mmoTerm);
        if (screen == QSize(80, 24))
            return;
        const auto step = [](int have, int want, double cell) {
            const int pixels = int((want - have) * cell);
            return pixels != 0 ? pixels : (want > have ? 1 : -1);
        };
        term.resize(term.width() + (screen.width() == 80 ? 0 : step(screen.width(), 80, metrics.horizontalAdvance(QLatin1Char('M')))),
                    term.height() + (screen.height() == 24 ? 0 : step(screen.height(), 24, metrics.lineSpacing())));
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::fprintf(stderr, "the window could not be sized to an 80x24 screen\n");
}

// The marker line is shown: one of the text area's last lines (below it the ANSI screen's
// empty rows), as painted, without asking for a paint.
bool markerShown(const QPlainTextEdit &view) {
    QTextBlock block = view.document()->lastBlock();
    for (int i = 0; i < 30 && block.isValid(); ++i, block = block.previous())
        if (block.text().trimmed() == QLatin1String(kMarker))
            return true;
    return false;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 16;
    bool ansiMode = false;
    bool coloured = false;
    const char *saveTo = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ansi") == 0) {
            ansiMode = true;
        } else if (std::strcmp(argv[i], "--stream") == 0 && i + 1 < argc) {
            coloured = std::strcmp(argv[++i], "coloured") == 0;
        } else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            saveTo = argv[++i];
        } else {
            std::fprintf(stderr, "usage: rx_flood_bench MIB [--ansi] [--stream plain|coloured] [--save FILE]\n");
            return 2;
        }
    }
    const QByteArray flood = floodStream(mib, coloured);
    if (saveTo) {
        QFile file(QString::fromLocal8Bit(saveTo));
        return file.open(QIODevice::WriteOnly) && file.write(flood) == flood.size() ? 0 : 1;
    }

    window::QtUserDialogs dialogs;
    const QTemporaryDir settingsDir;
    const QString settingsFile = settingsDir.filePath(QStringLiteral("nerva-com-33.ini"));
    if (QFile file(settingsFile); ansiMode && (!file.open(QIODevice::WriteOnly) || file.write("[Window]\nAnsiTerminal=1\n") < 0))
        return 1;
    ProgramWindows windows(dialogs, settingsFile, comm::makeSerialPortDevice);
    TfrmTerm &term = windows.term();
    term.show();
    // The settings (the mode among them) are read at the window's first activation.
    term.activateWindow();
    QElapsedTimer activation;
    activation.start();
    while (!term.isActiveWindow() && activation.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (term.mnuAnsi->isChecked() != ansiMode) {
        std::fprintf(stderr, "the window was not activated: its settings, and the mode, were not read\n");
        return 1;
    }
    sizeTo80x24(term);

    testsupport::PtyPair pty;
    term.VaComm1->SetPortName(pty.devicePath());
    term.VaComm1->SetUserBaudrate(5000000);
    term.VaComm1->Open();

    QElapsedTimer clock;
    std::atomic<qint64> absorbedNs{0};
    double writerCpu = 0;
    const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
    clock.start();
    std::thread writer([&] {
        pty.write(flood);
        absorbedNs = clock.nsecsElapsed();
        writerCpu = bench::cpuSeconds(RUSAGE_THREAD);
    });

    qint64 displayedNs = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (absorbedNs && markerShown(*term.mmoTerm)) {
            displayedNs = clock.nsecsElapsed();
            app.quit();
        }
    });
    poll.start(5);
    app.exec();
    writer.join();
    const double cpu = bench::cpuSeconds(RUSAGE_SELF) - cpuBefore - writerCpu;
    term.VaComm1->Close();

    const double mb = double(flood.size()) / 1e6;
    std::printf("nervaterm  %-8s %-8s %d MiB: absorbed %7.2f MB/s, displayed %7.2f MB/s (%.3f s), %.3f CPU s/MiB\n",
                ansiMode ? "ANSI" : "designed", coloured ? "coloured" : "plain", mib, mb / (double(absorbedNs) / 1e9),
                mb / (double(displayedNs) / 1e9), double(displayedNs) / 1e9, cpu / mib);
    return 0;
}
