// The cost of the session log under a flood: the terminal window takes MIB MiB of received
// text with the log off, logging text with a date-and-time stamp per line, and logging raw,
// in turns within one run, so that all three meet the same machine and load.
//   session_log_bench MIB [ROUNDS]
// After a flood that warms the window up, each round floods once per mode through a pseudo-terminal and times it from the first byte
// written until the last line is painted and the log is closed with everything in its file
// (a file in a temporary folder). Prints each mode's best and median wall and CPU seconds (the
// writer thread's own time left out) with their ratios to the log off, and the CPU the log
// alone takes for the same flood.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

#include "flood_streams.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "va_comm.h"
#include "user_dialogs.h"

namespace {
struct Mode {
    const char *name;
    bool log;
    sessionlog::LogFormat format;
    sessionlog::TimestampStyle stamps;
};

struct Figures {
    double wall;
    double cpu;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double best(const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); }

// The log's own work on the flood, without the window: CPU seconds of this thread to take it
// in 4 KiB pieces, as a port delivers it, and close the file.
double logAlone(const QByteArray &flood, const Mode &mode, const QString &path) {
    sessionlog::LogChoice choice;
    choice.path = path;
    choice.append = false;
    choice.format = mode.format;
    choice.timestamps = mode.stamps;
    QString error;
    const double before = bench::cpuSeconds(RUSAGE_THREAD);
    auto log = sessionlog::SessionLog::open(choice, QDateTime::currentMSecsSinceEpoch(), error);
    for (qsizetype at = 0; log && at < flood.size(); at += 4096)
        log->received(QByteArrayView(flood).sliced(at, qMin<qsizetype>(4096, flood.size() - at)),
                      QDateTime::currentMSecsSinceEpoch());
    log.reset();
    return bench::cpuSeconds(RUSAGE_THREAD) - before;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 16;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    window::QtUserDialogs dialogs;
    const QTemporaryDir dir;
    ProgramWindows windows(dialogs, dir.filePath(QStringLiteral("nerva-com-33.ini")), comm::makeSerialPortDevice);
    TfrmTerm &term = windows.term();
    term.show();
    testsupport::PtyPair pty;
    term.VaComm1->SetPortName(pty.devicePath());
    term.VaComm1->SetUserBaudrate(5000000);
    term.VaComm1->Open();

    const Mode modes[] = {
        {"log off", false, sessionlog::LogFormat::Text, sessionlog::TimestampStyle::None},
        {"text, stamped", true, sessionlog::LogFormat::Text, sessionlog::TimestampStyle::DateAndTime},
        {"raw", true, sessionlog::LogFormat::Raw, sessionlog::TimestampStyle::None},
    };
    std::vector<std::vector<double>> wall(std::size(modes)), cpu(std::size(modes));
    int floodNumber = 0;
    // A first flood with the log off warms the window up and is not counted; the modes take
    // turns in another order each round.
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < (round < 0 ? 1 : std::size(modes)); ++turn) {
            const std::size_t m = round < 0 ? 0 : (turn + std::size_t(round)) % std::size(modes);
            const QByteArray marker = "\r\nEND-OF-FLOOD-" + QByteArray::number(++floodNumber);
            const QByteArray flood = bench::plainLines(qsizetype(mib) * 1024 * 1024 - marker.size()) + marker;
            term.Clearscreen1->trigger();
            QElapsedTimer clock;
            const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
            clock.start();
            if (modes[m].log) {
                sessionlog::LogChoice choice;
                choice.path = dir.filePath(QStringLiteral("flood.log"));
                choice.append = false;
                choice.format = modes[m].format;
                choice.timestamps = modes[m].stamps;
                term.startLog(choice);
            }
            double writerCpu = 0;
            std::atomic<bool> written = false;
            std::thread writer([&] {
                pty.write(flood);
                writerCpu = bench::cpuSeconds(RUSAGE_THREAD);
                written = true;
            });
            // A loop of its own: the application's quit would close the window, and its port.
            QEventLoop flooding;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (written && term.terminalText().endsWith(marker))
                    flooding.quit();
            });
            poll.start(5);
            flooding.exec();
            writer.join();
            term.stopLog();
            if (round < 0)
                continue;
            wall[m].push_back(double(clock.nsecsElapsed()) / 1e9);
            cpu[m].push_back(bench::cpuSeconds(RUSAGE_SELF) - cpuBefore - writerCpu);
        }
    }
    term.VaComm1->Close();

    // The port's thread and the kernel's terminal driver make most of a flood's cost and most
    // of its spread on a loaded machine: the best of the rounds shows each mode's own cost, the
    // median what a round is likely to take.
    std::printf("session log, %d MiB flood, %d rounds: best and median, and their ratio to the log off\n", mib, rounds);
    for (std::size_t m = 0; m < std::size(modes); ++m)
        std::printf("  %-14s wall %5.2f s (x%.3f) %5.2f s (x%.3f)   CPU %5.2f s (x%.3f) %5.2f s (x%.3f)\n",
                    modes[m].name, best(wall[m]), best(wall[m]) / best(wall[0]), median(wall[m]),
                    median(wall[m]) / median(wall[0]), best(cpu[m]), best(cpu[m]) / best(cpu[0]), median(cpu[m]),
                    median(cpu[m]) / median(cpu[0]));
    const QByteArray flood = bench::plainLines(qsizetype(mib) * 1024 * 1024);
    for (std::size_t m = 1; m < std::size(modes); ++m)
        std::printf("  the log alone, %-14s %.3f CPU s\n", modes[m].name,
                    logAlone(flood, modes[m], dir.filePath(QStringLiteral("alone.log"))));
    return 0;
}
