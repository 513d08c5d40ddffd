/*
 * Reworks a sender's raw name bytes in two independent ways, lossy for storing and reversible for
 * logging.
 */
#include "received_name.h"

namespace xmodem {

namespace {
constexpr qsizetype kLongestNameBytes = 255;
} // namespace

QString safeReceivedName(const QByteArray &sent) {
    // No slash gives -1, so mid(0) keeps everything.
    const qsizetype slash = std::max(sent.lastIndexOf('/'), sent.lastIndexOf('\\'));
    QString name = QString::fromUtf8(sent.mid(slash + 1));
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('_');
    // Chop counts UTF-16 units, not bytes: 200 two-byte letters end as 127.
    while (name.toUtf8().size() > kLongestNameBytes)
        name.chop(1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString::fromLatin1(kFallbackName);
    return name;
}

QString printableName(const QByteArray &sent) {
    QString out;
    for (const char c : sent) {
        const auto byte = quint8(c);
        // The backslash is escaped too, so one in the output always starts an escape.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace xmodem
