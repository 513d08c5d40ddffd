#include "cli_options.h"

#include "command_line.h"

const char kCliUsage[] =
    "usage: xmodem-cli send|receive --port DEVICE [--baud N] [--protocol xmodem|1k|g]\n"
    "                  [--timeout MS] [--max-errors N] [--buffer-size BYTES] FILE\n"
    "One XModem transfer of FILE over a serial device, on the terminal's XModem engine, with\n"
    "the XModem dialog's log lines.\n"
    "  --port DEVICE        the serial device\n"
    "  --baud N             line speed (115200)\n"
    "  --protocol P         xmodem (128-byte blocks), 1k (1024-byte blocks) or g (streaming);\n"
    "                       a receiver's start request, which a sender follows (xmodem)\n"
    "  --timeout MS         the wait for each answer, in milliseconds\n"
    "  --max-errors N       errors in a row on one block before the transfer gives up\n"
    "  --buffer-size BYTES  the engine's receive buffer; a streaming receiver behind a fast\n"
    "                       line needs more than the default four blocks\n"
    "  -h, --help           this text\n"
    "Exit status: 0 when the transfer's exit code (\"Exitcode: N\") is 0, 1 otherwise.\n";

namespace {
bool toInt(const QString &text, int &value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}
} // namespace

std::optional<CliOptions> parseCliOptions(const QStringList &arguments, QString &error) {
    const QCommandLineOption protocol(QStringLiteral("protocol"), QString(), QStringLiteral("P"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("MS"));
    const QCommandLineOption maxErrors(QStringLiteral("max-errors"), QString(), QStringLiteral("N"));
    const QCommandLineOption bufferSize(QStringLiteral("buffer-size"), QString(), QStringLiteral("BYTES"));
    console::CommandLine line({protocol, timeout, maxErrors, bufferSize});
    if (!line.parse(arguments, error))
        return std::nullopt;
    const QCommandLineParser &parser = line.parser();
    CliOptions options;
    if (line.helpAsked()) {
        options.help = true;
        return options;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.size() != 2 || (rest[0] != QLatin1String("send") && rest[0] != QLatin1String("receive"))) {
        error = QStringLiteral("expected send or receive and one FILE");
        return std::nullopt;
    }
    options.mode = rest[0] == QLatin1String("send") ? TVaTransferMode::tmUpload : TVaTransferMode::tmDownload;
    options.file = rest[1];
    options.port = line.port(error);
    if (options.port.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> baud = line.baud(); baud && !toInt(*baud, options.baud)) {
        error = QStringLiteral("--baud needs a number");
        return std::nullopt;
    }
    if (parser.isSet(protocol)) {
        const QString name = parser.value(protocol);
        if (name == QLatin1String("xmodem"))
            options.protocol = TVaXProtocol::XModem;
        else if (name == QLatin1String("1k"))
            options.protocol = TVaXProtocol::XModem1K;
        else if (name == QLatin1String("g"))
            options.protocol = TVaXProtocol::XModemG;
        else {
            error = QStringLiteral("--protocol is xmodem, 1k or g");
            return std::nullopt;
        }
    }
    const QList<std::pair<const QCommandLineOption *, std::optional<int> *>> numbers{
        {&timeout, &options.timeoutMs}, {&maxErrors, &options.maxErrors}, {&bufferSize, &options.bufferSize}};
    for (const auto &[option, target] : numbers) {
        if (!parser.isSet(*option))
            continue;
        int value = 0;
        if (!toInt(parser.value(*option), value)) {
            error = QStringLiteral("--%1 needs a number").arg(option->names().first());
            return std::nullopt;
        }
        *target = value;
    }
    return options;
}
