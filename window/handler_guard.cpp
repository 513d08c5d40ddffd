/*
 * Punctuates an error's text and shows it through the shared dialogs.
 */
#include "handler_guard.h"

namespace window {

QString errorReportText(const QString &message) {
    // The empty test guards back(); "Failed" gains a stop, "Failed!" does not.
    if (!message.isEmpty() && message.back().unicode() > '.')
        return message + QLatin1Char('.');
    return message;
}

void HandlerGuard::report(const QString &message) const {
    dialogs_.showError(window_, errorReportText(message));
}

} // namespace window
