/*
 * Registers the shared options ahead of the tool's own in one Qt parser; the option getters need
 * an earlier parse call.
 */
#include "command_line.h"

namespace console {

CommandLine::CommandLine(const QList<QCommandLineOption> &ownOptions) {
    parser_.addOptions(QList<QCommandLineOption>{help_, port_, baud_} + ownOptions);
}

bool CommandLine::parse(const QStringList &arguments, QString &error) {
    if (parser_.parse(arguments))
        return true;
    error = parser_.errorText();
    return false;
}

QString CommandLine::port(QString &error) const {
    const QString device = parser_.value(port_);
    // An empty value given to --port is refused just like a missing option.
    if (device.isEmpty())
        error = QStringLiteral("--port is required");
    return device;
}

std::optional<QString> CommandLine::baud() const {
    if (!parser_.isSet(baud_))
        return std::nullopt;
    return parser_.value(baud_);
}

} // namespace console
