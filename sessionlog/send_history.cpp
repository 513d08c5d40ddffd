/*
 * Moves an entry to the front, dropping earlier copies, and trims the list from its end.
 */
#include "send_history.h"

namespace sessionlog {

QStringList withEntry(QStringList history, const QString &entry) {
    history.removeAll(entry);
    history.prepend(entry);
    while (history.size() > kSendHistoryLength)
        history.removeLast();
    return history;
}

} // namespace sessionlog
