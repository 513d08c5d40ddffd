// Fuzz target: received bytes in pieces, resizes, keys, takes and clears on one terminal.
//
// Input: byte 0 and 1 the first size (rows, columns), then commands. A command's first byte
// chooses (its value % 8): 0-3 write the next (byte / 8 + 1) * 4 bytes, 4 resize to the next
// two bytes, 5 press the key of the next byte (its top bits the modifiers), 6 take what the
// window takes, 7 clear. Checks after every command that the cursor is on the screen, and
// at every take that each line's runs cover its text (one run for each change of style)
// and the history waiting stays within
// its limit. A second terminal with the flood path off gets the same commands: every take
// must give the same history, screen, cursor and output on both.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ansi_terminal.h"

namespace {

constexpr qsizetype kHistoryLimit = 500;

void checkTake(ansi::AnsiTerminal &terminal, ansi::AnsiTerminal &withoutFloodPath) {
    const std::vector<ansi::ScreenLine> history = terminal.takeScrolledOff();
    if (history != withoutFloodPath.takeScrolledOff())
        std::abort(); // the flood path changed the history
    qsizetype waiting = 0;
    for (const ansi::ScreenLine &line : history)
        waiting += line.text.size() + 1;
    if (waiting > kHistoryLimit)
        std::abort(); // more history waited than the limit lets
    const ansi::RowRange damage = terminal.takeDamage();
    if (!damage.empty() && (damage.first < 0 || damage.last >= terminal.rows()))
        std::abort(); // damage outside the screen
    (void)withoutFloodPath.takeDamage();
    if (terminal.cursorRow() != withoutFloodPath.cursorRow() ||
        terminal.cursorColumn() != withoutFloodPath.cursorColumn())
        std::abort(); // the flood path moved the cursor
    for (int row = 0; row < terminal.rows(); ++row) {
        const ansi::ScreenLine line = terminal.line(row);
        if (!(line == withoutFloodPath.line(row)))
            std::abort(); // the flood path changed the screen
        qsizetype covered = 0;
        for (qsizetype i = 0; i < line.runs.size(); ++i) {
            if (line.runs[i].length <= 0)
                std::abort(); // an empty run
            if (i > 0 && line.runs[i].style == line.runs[i - 1].style)
                std::abort(); // two runs of one style side by side
            covered += line.runs[i].length;
        }
        if (covered != line.text.size())
            std::abort(); // the runs do not cover the text
    }
    if (terminal.takeOutput() != withoutFloodPath.takeOutput() ||
        terminal.takeSavedLinesErased() != withoutFloodPath.takeSavedLinesErased())
        std::abort(); // the flood path changed the answers or the erase mark
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    ansi::AnsiTerminal terminal(data[0] % 64, data[1]);
    ansi::AnsiTerminal withoutFloodPath(data[0] % 64, data[1]);
    withoutFloodPath.setFloodPath(false);
    for (ansi::AnsiTerminal *each : {&terminal, &withoutFloodPath}) {
        each->setHistoryLimit(kHistoryLimit);
        each->setLineEndConversions(data[0] & 64, data[0] & 128);
    }
    std::size_t at = 2;
    while (at < size) {
        const std::uint8_t command = data[at++];
        const std::size_t left = size - at;
        switch (command % 8) {
        case 4:
            if (left >= 2) {
                terminal.resize(data[at] % 64, data[at + 1]);
                withoutFloodPath.resize(data[at] % 64, data[at + 1]);
                at += 2;
            }
            break;
        case 5:
            if (left >= 1) {
                const int key = data[at] % (int(ansi::Key::Escape) + 1);
                ansi::KeyModifiers modifiers;
                modifiers.shift = data[at] & 32;
                modifiers.control = data[at] & 64;
                modifiers.alt = data[at] & 128;
                terminal.pressKey(ansi::Key(key), modifiers);
                withoutFloodPath.pressKey(ansi::Key(key), modifiers);
                ++at;
            }
            break;
        case 6:
            checkTake(terminal, withoutFloodPath);
            break;
        case 7:
            terminal.clear();
            withoutFloodPath.clear();
            break;
        default: {
            const std::size_t length = std::min<std::size_t>((command / 8 + 1) * 4, left);
            const QByteArrayView bytes(reinterpret_cast<const char *>(data) + at, qsizetype(length));
            terminal.write(bytes);
            withoutFloodPath.write(bytes);
            at += length;
        }
        }
        if (terminal.cursorRow() < 0 || terminal.cursorRow() >= terminal.rows() || terminal.cursorColumn() < 0 ||
            terminal.cursorColumn() >= terminal.columns())
            std::abort(); // the cursor left the screen
    }
    checkTake(terminal, withoutFloodPath);
    return 0;
}
