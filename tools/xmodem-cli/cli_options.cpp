/*
 * Turns the argument list into one CliOptions, or into no value and a message that main prints
 * above the usage text. The checks run in a fixed order and the first that fails sets the message.
 * The protocol is settled before the positional arguments, because a batch protocol changes how
 * many names may follow the direction word and whether --overwrite is allowed. Only the form of
 * the command line is judged here; no file or port is opened.
 */
#include "cli_options.h"

#include <QCommandLineParser>

// The defaults named in this text are written by hand, so a change to the initializers in
// CliOptions needs the same change here.
const char kCliUsage[] =
    "usage: xmodem-cli send|receive --port DEVICE [--baud N] [--protocol xmodem|1k|g]\n"
    "                  [--timeout MS] [--max-errors N] [--buffer-size BYTES] FILE\n"
    "       xmodem-cli send --protocol ymodem|ymodem-g --port DEVICE [...] FILE...\n"
    "       xmodem-cli receive --protocol ymodem|ymodem-g --port DEVICE [--overwrite] [...] FOLDER\n"
    "One XModem transfer of FILE, or a YMODEM batch of files, over a serial device, on the\n"
    "terminal's engine, with the transfer dialog's log lines.\n"
    "  --port DEVICE        the serial device\n"
    "  --baud N             line speed (115200)\n"
    "  --protocol P         xmodem (128-byte blocks), 1k (1024-byte blocks) or g (streaming);\n"
    "                       a receiver's start request, which a sender follows (xmodem);\n"
    "                       ymodem (a batch in 1K blocks) or ymodem-g (streamed): files\n"
    "                       with their names, sizes and times, received into FOLDER\n"
    "  --overwrite          a received file replaces one of its name (else NAME-1.EXT, ...)\n"
    "  --timeout MS         the wait for each answer, in milliseconds\n"
    "  --max-errors N       errors in a row on one block before the transfer gives up\n"
    "  --buffer-size BYTES  the engine's receive buffer; a streaming receiver behind a fast\n"
    "                       line needs more than the default four blocks\n"
    "  -h, --help           this text\n"
    "Exit status: 0 when the transfer's exit code (\"Exitcode: N\") is 0, 1 otherwise.\n";

namespace {
// Takes decimal digits with an optional sign and checks no range. A text such as "1k" gives false
// and leaves 0 in `value`, so callers must not use it then.
bool toInt(const QString &text, int &value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}
} // namespace

std::optional<CliOptions> parseCliOptions(const QStringList &arguments, QString &error) {
    QCommandLineParser parser;
    // The description stays empty because the help comes from kCliUsage. The third argument, the
    // value's name, is what makes an option expect a value; overwrite and help have none and are
    // plain flags.
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("DEVICE"));
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("N"));
    const QCommandLineOption protocol(QStringLiteral("protocol"), QString(), QStringLiteral("P"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("MS"));
    const QCommandLineOption maxErrors(QStringLiteral("max-errors"), QString(), QStringLiteral("N"));
    const QCommandLineOption bufferSize(QStringLiteral("buffer-size"), QString(), QStringLiteral("BYTES"));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({help, port, baud, protocol, timeout, maxErrors, bufferSize, overwrite});
    // parse() only reports an unknown option or a missing value, where process() would print and
    // exit by itself; the caller keeps the choice of stream and exit status.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    CliOptions options;
    // Help is answered before the other checks, so "--help" needs no direction, file or port.
    if (parser.isSet(help)) {
        options.help = true;
        return options;
    }
    // Exactly one of the two fields is set. From here on, a value in batchProtocol is what marks a
    // YMODEM run.
    if (parser.isSet(protocol)) {
        const QString name = parser.value(protocol);
        if (name == QLatin1String("xmodem"))
            options.protocol = TVaXProtocol::XModem;
        else if (name == QLatin1String("1k"))
            options.protocol = TVaXProtocol::XModem1K;
        else if (name == QLatin1String("g"))
            options.protocol = TVaXProtocol::XModemG;
        else if (name == QLatin1String("ymodem"))
            options.batchProtocol = TVaYProtocol::YModem;
        else if (name == QLatin1String("ymodem-g"))
            options.batchProtocol = TVaYProtocol::YModemG;
        else {
            error = QStringLiteral("--protocol is xmodem, 1k, g, ymodem or ymodem-g");
            return std::nullopt;
        }
    }
    const QStringList rest = parser.positionalArguments();
    // The parser leaves the program's name out of the positional arguments, so the direction word
    // comes first.
    const bool direction = !rest.isEmpty() && (rest[0] == QLatin1String("send") || rest[0] == QLatin1String("receive"));
    const bool sending = direction && rest[0] == QLatin1String("send");
    // Only a YMODEM sender takes more than one file.
    const bool fileCountFits = rest.size() == 2 || (sending && options.batchProtocol && rest.size() > 2);
    // With ymodem, "send a b" has three entries and passes, while "receive a b" is refused. Past
    // this check rest[1] exists.
    if (!direction || !fileCountFits) {
        error = options.batchProtocol ? QStringLiteral("expected send and FILEs, or receive and one FOLDER")
                                      : QStringLiteral("expected send or receive and one FILE");
        return std::nullopt;
    }
    options.mode = sending ? TVaTransferMode::tmUpload : TVaTransferMode::tmDownload;
    // Both fields are filled in either direction: "send a b" gives file "a" and files "a", "b".
    // The engine's setup takes the one it needs.
    options.file = rest[1];
    options.files = rest.mid(1);
    if (parser.isSet(overwrite)) {
        if (!options.batchProtocol || sending) {
            error = QStringLiteral("--overwrite is for receiving with ymodem or ymodem-g");
            return std::nullopt;
        }
        options.overwrite = true;
    }
    options.port = parser.value(port);
    // value() is empty for an option that was not given, so a missing --port and an empty one end
    // alike.
    if (options.port.isEmpty()) {
        error = QStringLiteral("--port is required");
        return std::nullopt;
    }
    if (parser.isSet(baud) && !toInt(parser.value(baud), options.baud)) {
        error = QStringLiteral("--baud needs a number");
        return std::nullopt;
    }
    // These three stay without a value unless given, which tells main to leave the engine's own
    // setting alone.
    const QList<std::pair<const QCommandLineOption *, std::optional<int> *>> numbers{
        {&timeout, &options.timeoutMs}, {&maxErrors, &options.maxErrors}, {&bufferSize, &options.bufferSize}};
    for (const auto &[option, target] : numbers) {
        if (!parser.isSet(*option))
            continue;
        int value = 0;
        if (!toInt(parser.value(*option), value)) {
            // The option's own name fills the message, as in "--timeout needs a number".
            error = QStringLiteral("--%1 needs a number").arg(option->names().first());
            return std::nullopt;
        }
        *target = value;
    }
    return options;
}
