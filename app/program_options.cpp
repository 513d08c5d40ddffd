/*
 * Turns the command line into a ProgramOptions, which either lets the program run with the chosen
 * values or holds a message and an exit code. parseProgramOptions describes the options, parses,
 * answers help and version, and only then checks the values one after another. The first problem
 * ends the work through refused(), so one error is reported at a time and no partly filled options
 * get out. Nothing here prints or exits; that is left to the caller.
 */
#include "program_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "nerva_com.h"

namespace {
const QString kProgram = QStringLiteral("nervaterm");

ProgramOptions refused(const QString &error) {
    ProgramOptions options;
    options.run = false;
    options.exitCode = 2;
    // "--port names no device." becomes "nervaterm: --port names no device." with the hint on a
    // second line. Both values go into one arg() call, so a "%1" the user typed, quoted in the
    // error, is not taken for a placeholder.
    options.message = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(kProgram, error);
    return options;
}

// The exit code keeps its default 0, which marks the message as an answer and not an error.
ProgramOptions shown(const QString &text) {
    ProgramOptions options;
    options.run = false;
    options.message = text;
    return options;
}

// An error for a settings file that cannot be kept where it is named; empty when it can.
QString settingsFileProblem(const QFileInfo &file) {
    // Only the place is checked: a file that does not exist yet is accepted as long as its folder
    // does.
    if (file.isDir())
        return QStringLiteral("--settings '%1' is a folder.").arg(file.filePath());
    if (!file.absoluteDir().exists())
        return QStringLiteral("--settings '%1': its folder does not exist.").arg(file.filePath());
    return QString();
}
} // namespace

ProgramOptions parseProgramOptions(const QStringList &arguments) {
    // The same list serves the help text, the check of --baud and its error message, so the three
    // cannot disagree.
    const QString rates = TfrmTerm::baudRates().join(QStringLiteral(", "));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Open this port at start, in place of the stored one: a name "
                                                 "of the port list (ttyUSB0) or a device path."),
                                  QStringLiteral("device"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Use this baud rate at start, in place of the stored one; one "
                                                 "of %1.").arg(rates),
                                  QStringLiteral("rate"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Keep the settings in this file for this run."),
                                      QStringLiteral("file"));
    const QCommandLineOption ansi(QStringLiteral("ansi"),
                                  QStringLiteral("Show the board's output as an ANSI terminal does (Settings > "
                                                 "ANSI Terminal)."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Log the session to this file from the start, as text, appending."),
                                 QStringLiteral("file"));
    const QCommandLineOption logRaw(QStringLiteral("log-raw"),
                                    QStringLiteral("Log every received byte to this file from the start, as it "
                                                   "came, appending."),
                                    QStringLiteral("file"));
    const QCommandLineOption timestamps(QStringLiteral("timestamps"),
                                        QStringLiteral("Stamp the log's lines with the date and time."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A serial terminal for small microcontroller boards.\n"
                       "Settings live in $XDG_CONFIG_HOME/nervaterm/nerva-com-33.ini\n"
                       "(~/.config/nervaterm/), or beside the program in its build folder and in a\n"
                       "copy that has its nerva-com-33.ini beside it."));
    parser.addOptions({port, baud, settings, ansi, log, logRaw, timestamps, help, version});

    // parse() reports an unknown option or a missing value by returning false, whereas process()
    // would print the error and end the program itself.
    if (!parser.parse(arguments))
        return refused(parser.errorText());
    // Comes before the help, so "--help extra" is refused with exit code 2, while "--help --baud
    // 1" still shows the help because values are checked further down.
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        // The parser takes the program's name from an application object, which is not made yet.
        const QString text = parser.helpText();
        // The text from the first line break on is kept, break included, so only the parser's
        // usage line is replaced.
        return shown(QStringLiteral("Usage: %1 [options]").arg(kProgram) + text.mid(text.indexOf(QLatin1Char('\n'))));
    }
    if (parser.isSet(version))
        return shown(QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(NERVATERM_VERSION)));

    ProgramOptions options;
    if (parser.isSet(port)) {
        // "--port=" counts as set with an empty value. StartLine reads empty as not given, so
        // without the refusal the option would be dropped silently.
        options.startLine.port = parser.value(port);
        if (options.startLine.port.isEmpty())
            return refused(QStringLiteral("--port names no device."));
    }
    if (parser.isSet(baud)) {
        options.startLine.baudRate = parser.value(baud);
        // Compared as text, not as a number, because applyStartLine finds the rate in its box by
        // text; an unknown one would give it the index -1.
        if (!TfrmTerm::baudRates().contains(options.startLine.baudRate))
            return refused(QStringLiteral("--baud '%1' is not a rate of the list: %2.")
                               .arg(options.startLine.baudRate, rates));
    }
    options.startLine.ansiTerminal = parser.isSet(ansi);
    // StartLine has room for one file name and one raw flag, so two logs could not be passed on.
    if (parser.isSet(log) && parser.isSet(logRaw))
        return refused(QStringLiteral("--log and --log-raw name one log each; give one of them."));
    if (parser.isSet(log) || parser.isSet(logRaw)) {
        const QString file = parser.value(parser.isSet(log) ? log : logRaw);
        if (file.isEmpty())
            return refused(QStringLiteral("--%1 names no file.").arg(parser.isSet(log) ? "log" : "log-raw"));
        // Made absolute against the working directory of this moment, so a later change of
        // directory does not move the log.
        options.startLine.logFile = QFileInfo(file).absoluteFilePath();
        options.startLine.logRaw = parser.isSet(logRaw);
    }
    // Taken as given, whether or not a log is named.
    options.startLine.logTimestamps = parser.isSet(timestamps);
    if (parser.isSet(settings)) {
        const QFileInfo file(parser.value(settings));
        if (file.filePath().isEmpty())
            return refused(QStringLiteral("--settings names no file."));
        // Run from /srv, "work/board.ini" needs the folder /srv/work to exist and is then stored
        // as "/srv/work/board.ini".
        if (const QString problem = settingsFileProblem(file); !problem.isEmpty())
            return refused(problem);
        options.settingsFile = file.absoluteFilePath();
    }
    return options;
}
