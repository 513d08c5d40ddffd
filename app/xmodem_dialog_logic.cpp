/*
 * Maps the protocol box's index to an engine and its protocol, and turns the file field into a
 * plan that the dialog can carry out or refuse. For a batch, planTransfer reads the field with
 * readField, the inverse of fieldText, and reports problems as text in the plan. Apart from the
 * folder check on disk, results depend only on the arguments; BatchLog alone keeps state, the file
 * now under way.
 */
#include "xmodem_dialog_logic.h"

#include <QFileInfo>

#include <algorithm>

namespace xmodemdialog {
namespace {
// The index of YMODEM in protocolItems; an item added before it must move this number too.
constexpr int kFirstBatchItem = 3;
const QChar kQuote = QLatin1Char('"');

QString batchProtocolName(TVaYProtocol protocol) {
    return protocol == TVaYProtocol::YModemG ? QStringLiteral("YMODEM-G") : QStringLiteral("YMODEM");
}
} // namespace

QStringList protocolItems() {
    return {QStringLiteral("XMODEM"), QStringLiteral("XMODEM-1K"), QStringLiteral("XMODEM-G"), QStringLiteral("YMODEM"),
            QStringLiteral("YMODEM-G")};
}

bool isBatch(int index) { return index >= kFirstBatchItem; }

// The cast relies on TVaXProtocol listing its values in the order of the items. The clamp keeps it
// in 0 to 2, so -1, a box with no selection, gives 0.
TVaXProtocol xmodemProtocol(int index) { return TVaXProtocol(qBound(0, index, kFirstBatchItem - 1)); }

TVaYProtocol ymodemProtocol(int index) {
    return index > kFirstBatchItem ? TVaYProtocol::YModemG : TVaYProtocol::YModem;
}

QString fieldText(const QStringList &names) {
    QStringList written;
    for (const QString &name : names) {
        // An empty name must be quoted or it would vanish among the blanks.
        const bool quoted = name.isEmpty() || name.contains(kQuote) ||
                            std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSpace(); });
        QString doubled = name;
        written.append(quoted ? kQuote + doubled.replace(kQuote, QStringLiteral("\"\"")) + kQuote : name);
    }
    return written.join(QLatin1Char(' '));
}

// Blanks alone give no names and no error; a quoting error discards the names already read.
FieldNames readField(const QString &text) {
    FieldNames read;
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (at < end) {
        if (text.at(at).isSpace()) {
            ++at;
            continue;
        }
        QString name;
        if (text.at(at) != kQuote) {
            // A plain name runs to the next blank, a quote in it taken as it is.
            while (at < end && !text.at(at).isSpace())
                name.append(text.at(at++));
            read.names.append(name);
            continue;
        }
        const qsizetype opening = at++;
        bool closed = false;
        while (at < end && !closed) {
            if (text.at(at) != kQuote) {
                name.append(text.at(at++));
            } else if (at + 1 < end && text.at(at + 1) == kQuote) {
                // Two quotes stand for one: "a""b" reads as a"b, and its last quote, with none
                // after it, closes the name.
                name.append(kQuote);
                at += 2;
            } else {
                closed = true;
                ++at;
            }
        }
        if (!closed)
            return {{}, QStringLiteral("File names: the quote at position %1 is not closed").arg(opening + 1)};
        // Here at is the index after the closing quote, which equals that quote's position counted
        // from 1: in "a"b it is 3.
        if (at < end && !text.at(at).isSpace())
            return {{}, QStringLiteral("File names: a blank must follow the closing quote at position %1").arg(at)};
        read.names.append(name);
    }
    return read;
}

TransferPlan planTransfer(int protocolIndex, bool send, const QString &field) {
    TransferPlan plan;
    plan.batch = isBatch(protocolIndex);
    if (!plan.batch) {
        plan.fileName = field;
        return plan;
    }
    const FieldNames read = readField(field);
    if (!read.error.isEmpty()) {
        plan.error = read.error;
    } else if (send) {
        plan.files = read.names;
        if (plan.files.isEmpty())
            plan.error = QStringLiteral("No file to send: Browse for the files of the batch");
    } else if (read.names.size() != 1) {
        // An empty field ends here as well, with zero names.
        plan.error = QStringLiteral("Name one folder to receive the batch into");
    } else if (!QFileInfo(read.names.first()).isDir()) {
        // The folder must already exist; nothing here creates it.
        plan.error = QStringLiteral("%1 is not a folder: Browse for the folder to receive into").arg(read.names.first());
    } else {
        plan.folder = read.names.first();
    }
    return plan;
}

QString batchTransferName(bool send, const QStringList &files, const QString &folder, TVaYProtocol protocol) {
    // One call fills all three places at once, so a %1 inside a file name stays as it is.
    return QStringLiteral("YMODEM %1 %2 (%3)")
        .arg(send ? QStringLiteral("send of") : QStringLiteral("receive into"),
             send ? files.join(QStringLiteral(", ")) : folder, batchProtocolName(protocol));
}

QString BatchLog::fileBegun(const QString &name, int size) {
    current_ = name;
    return QStringLiteral("File: %1, %2 bytes").arg(name).arg(size);
}

QString BatchLog::fileDone(const QString &name, qint64 size) {
    current_.reset();
    return QStringLiteral("Done: %1, %2 bytes").arg(name).arg(size);
}

// Gives nothing when the last file was completed or none was begun. The reset keeps a failed file
// out of the next transfer's log.
std::optional<QString> BatchLog::transferEnded() {
    std::optional<QString> line;
    if (current_)
        line = QStringLiteral("Failed: %1").arg(*current_);
    current_.reset();
    return line;
}

} // namespace xmodemdialog
