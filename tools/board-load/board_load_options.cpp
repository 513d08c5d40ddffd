/*
 * Turns the command line into a BoardLoadOptions, starting from the defaults in that struct and
 * replacing only what was given. Checks run in a fixed order, syntax, help, file, port, speed and
 * size, and the first failure ends the parse with no options and a message in the error string. A
 * request for help ends it early too, but successfully, with only the help flag set.
 */
#include "board_load_options.h"

#include "command_line.h"
#include "image_file_name.h"

const char kBoardLoadUsage[] =
    "usage: board-load --port DEVICE [--baud N] [--address HEX] [--size KIB] [--dtr-low] FILE.hex\n"
    "Converts FILE.hex into a flash image with flashimg, resets the board with a DTR pulse, asks\n"
    "for its boot loader and sends the image by XModem, as the terminal's loader does.\n"
    "  --port DEVICE   the board's serial device\n"
    "  --baud N        line speed (115200)\n"
    "  --address HEX   the flash window's start address (1d008000)\n"
    "  --size KIB      the flash window's size in KiB, 1 to 512 (512)\n"
    "  --dtr-low       as the terminal's DTR low mark: DTR is asserted after the reset pulse,\n"
    "                  not during it (without it: only during it)\n"
    "  -h, --help      this text\n"
    "Exit status: 0 the board acknowledged the whole image; 2 bad command line; 3 no image\n"
    "(missing HEX file, converter failure, nothing inside the flash window); 4 port could not be\n"
    "opened; 5 no answer from the boot loader; 6 transfer failed; 7 the device went away.\n";

std::optional<BoardLoadOptions> parseBoardLoadOptions(const QStringList &arguments, QString &error) {
    const QCommandLineOption address(QStringLiteral("address"), QString(), QStringLiteral("HEX"));
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("KIB"));
    const QCommandLineOption dtrLow(QStringLiteral("dtr-low"));
    console::CommandLine line({address, size, dtrLow});
    if (!line.parse(arguments, error))
        return std::nullopt;
    const QCommandLineParser &parser = line.parser();
    BoardLoadOptions options;
    // Help comes before the checks for a file and a port, so that --help works alone. The caller
    // must look at this flag first, as the other fields still hold their defaults.
    if (line.helpAsked()) {
        options.help = true;
        return options;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.size() != 1) {
        error = QStringLiteral("expected one FILE.hex");
        return std::nullopt;
    }
    options.hexFile = rest.first();
    options.port = line.port(error);
    // An empty port is the failure sign here; the call above was given the error string to fill.
    if (options.port.isEmpty())
        return std::nullopt;
    // Without --baud the default of 115200 stays.
    if (const std::optional<QString> baud = line.baud()) {
        bool ok = false;
        options.baud = baud->toInt(&ok);
        // Text that is no number, or too large for an int, clears ok; zero and negative speeds
        // convert well and need the second test.
        if (!ok || options.baud <= 0) {
            error = QStringLiteral("--baud needs a positive number");
            return std::nullopt;
        }
    }
    // The converter checks the address itself and says what it refuses. The size is checked
    // here, before the converter runs: the boot loader's classes end at the largest image,
    // 512 KiB, and a window past it would only be cut to that.
    if (parser.isSet(address))
        options.address = parser.value(address);
    if (parser.isSet(size)) {
        bool ok = false;
        const int kib = parser.value(size).toInt(&ok);
        if (!ok || kib < 1 || kib > loader::kLargestFlashK) {
            error = QStringLiteral("--size is the flash window in KiB, from 1 to %1").arg(loader::kLargestFlashK);
            return std::nullopt;
        }
        // Stored as text again, but from the parsed number, so "064" or "+64" is passed on as
        // "64".
        options.flashSizeK = QString::number(kib);
    }
    options.dtrLow = parser.isSet(dtrLow);
    return options;
}
