#pragma once
// What the console tools (board-load, xmodem-cli) share around their own work: the application
// object, the command line's help and refusal, their lines on standard error, and the port
// opened with the reason it could not be.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>

class TVaComm;

namespace console {

class Tool {
public:
    // `name` starts each of its lines on standard error; `usage` is printed for --help (on
    // standard output, exit status 0) and after a refused command line (on standard error,
    // exit status `badCommandLineStatus`).
    Tool(const char *name, const char *usage, int badCommandLineStatus)
        : name_(name), usage_(usage), badCommandLineStatus_(badCommandLineStatus) {}

    // "NAME: text" on standard error, after what went before on standard output, so that
    // where both go to one place (a log, a terminal) each line stays whole and in its order.
    void complain(const char *text) const;
    void complain(const QString &text) const { complain(qPrintable(text)); }

    // Opens `port` on `device` at `baud`; false once the reason has been complained of
    // (as under "Ports" in the README). The port's own later report of a device that went
    // away is complained of too.
    bool openPort(TVaComm &port, const QString &device, int baud) const;

    // The tool's main: makes the application object, reads the command line with `parse`
    // (`std::optional<Options> parse(const QStringList &, QString &error)`, whose options
    // have `help`), and runs `work(app, options)`, whose result is the exit status.
    template <typename Parse, typename Work> int run(int argc, char *argv[], Parse parse, Work work) const {
        QCoreApplication app(argc, argv);
        QString error;
        const auto options = parse(app.arguments(), error);
        if (!options) {
            complain(error);
            std::fputs(usage_, stderr);
            return badCommandLineStatus_;
        }
        if (options->help) {
            std::fputs(usage_, stdout);
            return 0;
        }
        return work(app, *options);
    }

private:
    const char *name_;
    const char *usage_;
    int badCommandLineStatus_;
};

} // namespace console
