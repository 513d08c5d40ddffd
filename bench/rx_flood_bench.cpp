// Floods the terminal window with received text and measures how fast it takes it in.
//   rx_flood_bench MIB
// The main window runs as in the program, its port opened on a pseudo-terminal; a thread
// plays the board and writes MIB MiB of 78-character lines as fast as the port takes them.
// Prints MB/s absorbed (the writer done) and displayed (the last line painted), and the CPU
// seconds per MiB the terminal spent (the writer thread's own time left out).

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "loader.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "va_comm.h"
#include "window/user_dialogs.h"

namespace {
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray floodText(qsizetype bytes) {
    QByteArray line(76, 'x');
    for (int i = 0; i < line.size(); ++i)
        line[i] = char('!' + i % 90);
    line += "\r\n";
    QByteArray text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    text += QByteArray(bytes - text.size(), '.');
    return text;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 16;
    const QByteArray marker("\r\nEND-OF-FLOOD");
    const QByteArray flood = floodText(qsizetype(mib) * 1024 * 1024 - marker.size()) + marker;

    QtUserDialogs dialogs;
    const QTemporaryDir settingsDir;
    ProgramWindows windows(dialogs, settingsDir.filePath(QStringLiteral("nerva-com-33.ini")), comm::makeSerialPortDevice);
    TfrmTerm &term = windows.term();
    term.show();

    testsupport::PtyPair pty;
    term.VaComm1->SetPortName(pty.devicePath());
    term.VaComm1->SetUserBaudrate(5000000);
    term.VaComm1->Open();

    QElapsedTimer clock;
    std::atomic<qint64> absorbedNs{0};
    double writerCpu = 0;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    clock.start();
    std::thread writer([&] {
        pty.write(flood);
        absorbedNs = clock.nsecsElapsed();
        writerCpu = cpuSeconds(RUSAGE_THREAD);
    });

    qint64 displayedNs = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (absorbedNs && term.terminalText().endsWith(marker)) {
            displayedNs = clock.nsecsElapsed();
            app.quit();
        }
    });
    poll.start(5);
    app.exec();
    writer.join();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore - writerCpu;
    term.VaComm1->Close();

    const double mb = double(flood.size()) / 1e6;
    std::printf("nervaterm  %d MiB: absorbed %.2f MB/s, displayed %.2f MB/s, %.3f CPU s/MiB\n", mib,
                mb / (double(absorbedNs) / 1e9), mb / (double(displayedNs) / 1e9), cpu / mib);
    return 0;
}
