#pragma once
// A console tool's command line, read with Qt's parser: the tool's own options beside the ones
// every console tool takes (-h/--help, --port DEVICE, --baud N), and the checks they share.

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace console {

class CommandLine {
public:
    explicit CommandLine(const QList<QCommandLineOption> &ownOptions);

    // False with `error` set: Qt's own words for an unknown option or a missing value.
    bool parse(const QStringList &arguments, QString &error);
    bool helpAsked() const { return parser_.isSet(help_); }
    const QCommandLineParser &parser() const { return parser_; }

    // The serial device; empty with `error` set when --port was not given.
    QString port(QString &error) const;
    // --baud's text when given: each tool says itself what rates it takes.
    std::optional<QString> baud() const;

private:
    QCommandLineParser parser_;
    QCommandLineOption help_{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption port_{QStringLiteral("port"), QString(), QStringLiteral("DEVICE")};
    QCommandLineOption baud_{QStringLiteral("baud"), QString(), QStringLiteral("N")};
};

} // namespace console
