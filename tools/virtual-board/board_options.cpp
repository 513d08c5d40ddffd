/*
 * Turns the program's arguments into a BoardOptions, or into one complaint or a request for help.
 * parseCommandLine walks the arguments, splits each into a name and a value, and leaves checking
 * and storing the value to apply. The numeric options live in one table that holds their ranges
 * and setters, so apply and isOption agree on which names exist. Errors travel as text, and an
 * empty string means success. The help text takes its defaults from the same structure the parser
 * starts from.
 */
#include "board_options.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {
// One hour, the upper bound shared by the options that take a time.
constexpr long kMaxMilliseconds = 3600000;
// 1073741824 bytes, which still fits a 32-bit long.
constexpr long kMaxBatchLimit = 1L << 30; // the board keeps a batch in its memory

// The error_code overload is used so that a missing temporary folder does not throw; /tmp then
// takes its place. Both the parser and the help text call this, so the default shown is the
// default used.
std::string defaultImagePath() {
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    return ((error ? std::filesystem::path("/tmp") : folder) / "virtual-board-image.bin").string();
}

// A decimal number from `low` to `high`, or nothing.
std::optional<long> number(std::string_view text, long low, long high) {
    long value = 0;
    // from_chars skips no blanks and accepts no plus sign. It stops at the first character that is
    // not a digit, so "12ms" leaves end before the end of the text and is refused. Empty text and
    // a value too large for long come back as an error code.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// One row of the option table. The setter is a plain function pointer, so its lambda may not
// capture anything; it gets the options object as an argument instead.
struct NumberOption {
    std::string_view name;
    long low;
    long high;
    void (*set)(BoardOptions &, long);
};

using std::chrono::milliseconds;
// A new numeric option needs a row here to be parsed, and a separate entry in helpText to be
// described. The bounds are inclusive and are checked before the setter runs, so they must stay
// within what the setter's target type can hold: the int conversions rely on that.
constexpr NumberOption kNumberOptions[] = {
    {"--prompt", 0, 255, [](BoardOptions &o, long n) { o.promptCode = int(n); }},
    {"--prompt-delay", 0, kMaxMilliseconds, [](BoardOptions &o, long n) { o.promptDelay = milliseconds(n); }},
    {"--load-pause", 1, kMaxMilliseconds, [](BoardOptions &o, long n) { o.loadPause = milliseconds(n); }},
    {"--requests", 1, 1000, [](BoardOptions &o, long n) { o.startRequests = int(n); }},
    {"--request-interval", 1, kMaxMilliseconds, [](BoardOptions &o, long n) { o.requestInterval = milliseconds(n); }},
    {"--batch-limit", 1, kMaxBatchLimit, [](BoardOptions &o, long n) { o.batchLimit = std::size_t(n); }},
};

// Lets the parser tell an unknown name from a known one before it looks for a value in the next
// argument.
bool isOption(std::string_view name) {
    if (name == "--image")
        return true;
    for (const auto &option : kNumberOptions)
        if (name == option.name)
            return true;
    return false;
}

// Sets the option `name` from `value`; yields the complaint when that is not possible.
std::string apply(BoardOptions &o, std::string_view name, std::string_view value) {
    // The path is text rather than a number, so it is handled outside the table; isOption names it
    // separately for the same reason.
    if (name == "--image") {
        if (value.empty())
            return "--image needs a file name";
        o.imagePath = value;
        return {};
    }
    for (const auto &option : kNumberOptions) {
        if (name != option.name)
            continue;
        // For --requests, "0" and "1001" both fail here, and the complaint quotes the range 1 to
        // 1000 from the table row.
        const auto n = number(value, option.low, option.high);
        if (!n)
            return std::string(name) + " takes a whole number from " + std::to_string(option.low) + " to " +
                   std::to_string(option.high) + ", not \"" + std::string(value) + "\"";
        option.set(o, *n);
        return {};
    }
    // Reached by the joined form, such as --foo=1; the form with a separate value has already been
    // through isOption.
    return "unknown option " + std::string(name);
}
} // namespace

CommandLine parseCommandLine(int argc, char **argv) {
    CommandLine line;
    line.options.imagePath = defaultImagePath();
    // Stops at the first error or at the first request for help, so what follows is not examined:
    // "--help --requests 0" asks for help, while "--requests 0 --help" reports the bad number.
    // Options before that point are already stored.
    for (int i = 1; i < argc && line.error.empty() && !line.helpWanted; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            line.helpWanted = true;
            continue;
        }
        // Only the first equals sign splits, so --image=a=b gives the name --image and the value
        // a=b.
        const auto equals = argument.find('=');
        const bool joined = argument.starts_with("--") && equals != std::string_view::npos;
        const std::string_view name = joined ? argument.substr(0, equals) : argument;
        // Catches bare words and single-dash arguments other than -h, which was dealt with above.
        if (!name.starts_with("--")) {
            line.error = "unexpected argument " + std::string(argument);
        } else if (joined) {
            line.error = apply(line.options, name, argument.substr(equals + 1));
        } else if (!isOption(name)) {
            // Tested before the missing value, so an unknown name in last place is reported as
            // unknown.
            line.error = "unknown option " + std::string(name);
        } else if (i + 1 < argc) {
            // The next argument is taken as the value whatever it looks like: "--image --help"
            // sets the path to "--help". The increment keeps the loop from reading it again as an
            // option.
            line.error = apply(line.options, name, argv[++i]);
        } else {
            line.error = std::string(name) + " needs a value";
        }
    }
    return line;
}

// The defaults are read from a fresh BoardOptions, so changing an initialiser there changes the
// help too. The image path is empty in that object and is therefore taken from defaultImagePath.
// Figures inside the prose, such as the size classes, the block sizes and the ten faulty blocks,
// are typed by hand and must be changed along with the code they describe.
std::string helpText() {
    const BoardOptions d;
    const auto ms = [](std::chrono::milliseconds m) { return std::to_string(m.count()); };
    return "Usage: virtual-board [options]\n"
           "\n"
           "A stand-in for a small board on a serial line, for trying nervaterm without hardware.\n"
           "It opens a pseudo-terminal, prints the device path as the first line of standard output\n"
           "and runs until SIGTERM or SIGINT ends it. The device stays usable while terminals close\n"
           "and reopen it. Everything after the first line is a log of what the board does.\n"
           "\n"
           "Interpreter:\n"
           "  Every byte received is echoed. A line ends at CR; an LF is echoed and otherwise\n"
           "  ignored. Each line is answered with the prompt character after the prompt delay.\n"
           "  A line \"loadb\", \"loadh\" or \"loadf\" starts a program upload: the board answers\n"
           "  CR LF \"receiving program (loadh)\" CR LF and its prompt, then counts the lines that\n"
           "  follow, each still echoed and prompted, until nothing has arrived for the load\n"
           "  pause; it then answers CR LF \"program received: N lines, M bytes\" CR LF and its\n"
           "  prompt (M counts every byte after the command line).\n"
           "  A line \"loady\" receives a YMODEM batch (as lrzsz \"sb --ymodem\" sends it) into the\n"
           "  board's memory: the board answers CR LF \"receiving YMODEM batch (loady)\" CR LF, sends\n"
           "  the start request \"C\" as the boot loader does, and takes each file's block 0 (name\n"
           "  and size) and its blocks of 1024 or 128 bytes with a CRC, each file cut to its size.\n"
           "  It refuses a file's first EOT and takes the second (or the first alone, when no\n"
           "  second comes). When the batch is over it answers, one line each,\n"
           "      received \"NAME\" N bytes crc32 0x1234abcd\n"
           "  for every file received whole (the name escaped as in the log), then\n"
           "      batch received: F files, B bytes\n"
           "  or why it ended (\"no batch received: ...\", \"batch cancelled by the sender ...\",\n"
           "  \"batch failed: ...\"), and its prompt. A batch larger than the batch limit is\n"
           "  cancelled as soon as a file's size (or its data) shows it. Nothing is written to disk.\n"
           "\n"
           "Boot loader:\n"
           "  A backslash (0x5C) followed by a size class letter \"a\" to \"d\" starts the boot\n"
           "  loader at any time; the line typed so far and the pending answers are dropped.\n"
           "  A backslash is held back until the next byte shows whether it starts this request;\n"
           "  neither byte of the request is echoed. The boot loader sends the start request \"C\",\n"
           "  at once and then once per request interval, and receives an image by XModem with a\n"
           "  CRC, in blocks of 1024 or 128 bytes, into the image file (written only when the\n"
           "  transfer ends well, fill of the last block included). Then it answers on the line\n"
           "      received N bytes, D of them data: fits size class a (up to 30000 bytes)\n"
           "  (or \"too big for size class ...\"), where D leaves out the 0x00 or 0x1A fill at the\n"
           "  end of the last block, and the interpreter prompts again. It gives up after the set\n"
           "  number of start requests with no answer, and ends when the sender cancels or after\n"
           "  ten faulty blocks in a row.\n"
           "  Size classes: a up to 30000 bytes, b up to 90000, c up to 220000, d larger.\n"
           "  A pseudo-terminal carries no DTR, so this board cannot see the reset pulse that\n"
           "  comes before the request on a real board; it takes the request whenever it comes.\n"
           "\n"
           "Options (--name value or --name=value):\n"
           "  --prompt CODE            prompt character code, 0 to 255 (default " +
           std::to_string(d.promptCode) +
           ")\n"
           "  --prompt-delay MS        delay before each answer to a line (default " +
           ms(d.promptDelay) +
           ")\n"
           "  --load-pause MS          silence that ends a program upload (default " +
           ms(d.loadPause) +
           ")\n"
           "  --image PATH             file the boot loader writes the image to\n"
           "                           (default " +
           defaultImagePath() +
           ")\n"
           "  --requests N             start requests before the boot loader or loady gives up (default " +
           std::to_string(d.startRequests) +
           ")\n"
           "  --request-interval MS    time between start requests (default " +
           ms(d.requestInterval) +
           ")\n"
           "  --batch-limit BYTES      the most a YMODEM batch may hold (default " +
           std::to_string(d.batchLimit) +
           ")\n"
           "  --help                   this text\n";
}
