// Throughput of the display rules: a stream of typical terminal text (interpreter output,
// prompts, echoed rub-outs, now and then a screen clear) goes through showRxText piece by
// piece, and each edit is applied to a plain text standing in for the text area, as the
// window would after every piece. Prints MB/s (10^6 bytes of received text per second).

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

#include "terminal_display.h"

namespace {

QByteArray typicalStream(qsizetype size) {
    static const char *const kWords[] = {"ok", "VARIABLE", "DUP", "SWAP", "0x1D00E000", ":",
                                         ";", "PRINT", "GOTO", "100", "-42", "blink", "\t"};
    QRandomGenerator random(7);
    QByteArray stream;
    stream.reserve(size + 200);
    while (stream.size() < size) {
        const int words = random.bounded(16);
        for (int i = 0; i < words; ++i) {
            stream += kWords[random.bounded(int(std::size(kWords)))];
            stream += ' ';
        }
        if (random.bounded(20) == 0)
            stream += "x\b \b"; // a rub-out echoed by the board
        if (random.bounded(5000) == 0)
            stream += "\x1b[2J";
        stream += random.bounded(4) == 0 ? "ok\r\n> " : "\r\n";
    }
    stream.truncate(size);
    return stream;
}

double megabytesPerSecond(const QByteArray &stream, qsizetype pieceSize,
                          const display::DisplayOptions &options) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        display::TerminalDisplay terminal;
        QByteArray view;
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
            terminal.showRxText(QByteArrayView(stream).sliced(at, std::min(pieceSize, stream.size() - at)),
                                options);
            const display::TerminalEdit edit = terminal.takeEdit();
            if (edit.clear)
                view.clear();
            view.remove(0, edit.removeFront);
            view.chop(edit.removeBack);
            view += edit.append;
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (view.size() != terminal.length())
            std::fprintf(stderr, "the edits lost track of the length\n");
        best = std::max(best, double(stream.size()) / seconds.count() / 1e6);
    }
    return best;
}

} // namespace

int main() {
    const QByteArray stream = typicalStream(64 << 20);
    display::DisplayOptions atStart;
    display::DisplayOptions codesShown;
    codesShown.showControlChars = true;
    std::printf("display rules on %lld MiB of terminal text, best of 3 runs:\n",
                static_cast<long long>(stream.size() >> 20));
    const auto report = [&stream](const char *what, qsizetype pieceSize,
                                  const display::DisplayOptions &options) {
        std::printf("  %-42s %6.0f MB/s\n", what, megabytesPerSecond(stream, pieceSize, options));
    };
    report("pieces of 64 KiB, options as at start", 64 << 10, atStart);
    report("pieces of 64 KiB, control characters shown", 64 << 10, codesShown);
    report("pieces of 256 bytes, options as at start", 256, atStart);
    return 0;
}
