// Throughput of the ANSI terminal's state: plain interpreter text and a firmware-style
// coloured log (a colour at every line's start, reset at its end) go through AnsiTerminal
// in pieces, taking the scrolled-off lines, the damage and the damaged rows every 20 ms, as
// the window does at its ticks. The display rules, the plain display's parser, run
// over the same plain text beside it, and libvterm alone (its screen with callbacks that do
// nothing), the most AnsiTerminal could reach without its flood path. AnsiTerminal runs in
// pieces of 4 KiB, 64 KiB and 1 MiB, with its flood path on and off (off: every byte through
// libvterm, as before the path). Prints MB/s (10^6 received bytes per second).
// With a folder named, it also writes the first MiB of each stream there (plain.bin,
// log.bin), for bench/ansi-terminal.sh to time pyte on.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

#include <vterm.h>

#include "ansi_terminal.h"
#include "flood_streams.h"
#include "terminal_display.h"

namespace {

constexpr qsizetype kStreamSize = 16 << 20;
constexpr qsizetype kPieceSize = 4096;
constexpr std::chrono::milliseconds kTakeEvery{20};

QByteArray plainStream() {
    static const char *const kWords[] = {"ok", "VARIABLE", "DUP", "SWAP", "0x1D00E000", ":",
                                         ";", "PRINT", "GOTO", "100", "-42", "blink"};
    QRandomGenerator random(7);
    QByteArray stream;
    while (stream.size() < kStreamSize) {
        const int words = random.bounded(16);
        for (int i = 0; i < words; ++i) {
            stream += kWords[random.bounded(int(std::size(kWords)))];
            stream += ' ';
        }
        stream += random.bounded(4) == 0 ? "ok\r\n> " : "\r\n";
    }
    stream.truncate(kStreamSize);
    return stream;
}

double bestOf3(const QByteArray &stream, const std::function<void()> &run) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        best = std::max(best, double(stream.size()) / seconds.count() / 1e6);
    }
    return best;
}

double throughAnsiTerminal(const QByteArray &stream, qsizetype pieceSize, bool floodPath) {
    return bestOf3(stream, [&stream, pieceSize, floodPath] {
        ansi::AnsiTerminal terminal(24, 80);
        terminal.setFloodPath(floodPath);
        auto taken = std::chrono::steady_clock::now();
        qsizetype lines = 0;
        for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
            terminal.write(QByteArrayView(stream).sliced(at, std::min(pieceSize, stream.size() - at)));
            if (std::chrono::steady_clock::now() - taken >= kTakeEvery) {
                taken = std::chrono::steady_clock::now();
                lines += qsizetype(terminal.takeScrolledOff().size());
                const ansi::RowRange damage = terminal.takeDamage();
                for (int row = damage.first; row <= damage.last; ++row)
                    lines += terminal.line(row).text.isEmpty() ? 0 : 1;
            }
        }
        if (lines == 0)
            std::fprintf(stderr, "no line came out\n");
    });
}

double throughBareLibvterm(const QByteArray &stream) {
    return bestOf3(stream, [&stream] {
        VTerm *vterm = vterm_new(24, 80);
        vterm_set_utf8(vterm, 1);
        VTermScreen *screen = vterm_obtain_screen(vterm);
        static const VTermScreenCallbacks kCallbacks = {
            .damage = [](VTermRect, void *) { return 1; },
            .moverect = nullptr, .movecursor = nullptr, .settermprop = nullptr, .bell = nullptr,
            .resize = nullptr,
            .sb_pushline = [](int, const VTermScreenCell *, void *) { return 1; },
            .sb_popline = nullptr,
        };
        vterm_screen_set_callbacks(screen, &kCallbacks, nullptr);
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_reset(screen, 1);
        for (qsizetype at = 0; at < stream.size(); at += kPieceSize) {
            vterm_input_write(vterm, stream.constData() + at, std::size_t(std::min(kPieceSize, stream.size() - at)));
            vterm_screen_flush_damage(screen);
        }
        vterm_free(vterm);
    });
}

double throughDisplayRules(const QByteArray &stream) {
    return bestOf3(stream, [&stream] {
        display::TerminalDisplay terminal;
        const display::DisplayOptions options;
        for (qsizetype at = 0; at < stream.size(); at += kPieceSize) {
            terminal.showRxText(QByteArrayView(stream).sliced(at, std::min(kPieceSize, stream.size() - at)),
                                options);
            (void)terminal.takeEdit();
        }
    });
}

void writeStart(const char *folder, const char *name, const QByteArray &stream) {
    QFile file(QString::fromLocal8Bit(folder) + '/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(stream.first(1 << 20)) != 1 << 20)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

} // namespace

int main(int argc, char **argv) {
    const QByteArray plain = plainStream();
    const QByteArray log = bench::colouredLog(kStreamSize);
    if (argc > 1) {
        writeStart(argv[1], "plain.bin", plain);
        writeStart(argv[1], "log.bin", log);
    }
    std::printf("%lld MiB (in pieces of %lld bytes unless told), best of 3 runs:\n",
                static_cast<long long>(kStreamSize >> 20), static_cast<long long>(kPieceSize));
    const auto report = [](const char *what, double megabytesPerSecond) {
        std::printf("  %-46s %6.1f MB/s\n", what, megabytesPerSecond);
    };
    report("display rules (plain display), plain text", throughDisplayRules(plain));
    report("libvterm alone, plain text", throughBareLibvterm(plain));
    report("libvterm alone, coloured log", throughBareLibvterm(log));
    for (const auto &[stream, what] : {std::pair{&plain, "plain text"}, std::pair{&log, "coloured log"}}) {
        for (const qsizetype pieceSize : {qsizetype(4096), qsizetype(64 << 10), qsizetype(1 << 20)}) {
            for (const bool floodPath : {false, true}) {
                const QByteArray name = "AnsiTerminal, " + QByteArray(what) + ", " +
                                        QByteArray::number(pieceSize >> 10) + " KiB pieces" +
                                        (floodPath ? "" : ", no flood path");
                report(name.constData(), throughAnsiTerminal(*stream, pieceSize, floodPath));
            }
        }
    }
    return 0;
}
