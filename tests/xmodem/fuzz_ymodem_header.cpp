// Fuzz target: arbitrary bytes as a YMODEM block 0 (its first 1024 bytes, as the line can bring
// no more in one block). Checks that the parser reads it or refuses it without harm, that a
// size it takes is within range, that the name made from it stays a single, printable part
// of a folder, that the log's form of the name is printable ASCII, and that a header built
// from what was read reads back the same.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "received_name.h"
#include "ymodem_header.h"

namespace {
void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkName(const QByteArray &sent) {
    const QString name = xmodem::safeReceivedName(sent);
    check(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    check(name.toUtf8().size() <= 255);
    for (const QChar c : name)
        check(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
    for (const QChar c : xmodem::printableName(sent))
        check(c.unicode() >= 0x20 && c.unicode() < 0x7f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const int length = int(std::min<std::size_t>(size, 1024));
    const std::optional<xmodem::YModemHeader> header = xmodem::parseYModemHeader(data, length);
    if (!header)
        return 0;
    check(header->endOfBatch == header->name.isEmpty());
    check(!header->name.contains('\0'));
    if (header->endOfBatch)
        return 0;
    check(!header->size || (*header->size >= 0 && *header->size <= xmodem::kLargestAnnouncedSize));
    checkName(header->name);
    if (header->name.size() > 1000)
        return 0; // longer than any name a file system gives a sender to send
    quint8 block[1024];
    int blockSize = 0;
    xmodem::buildYModemHeader(block, blockSize, header->name, header->size.value_or(0), header->modified.value_or(0), 0644);
    const std::optional<xmodem::YModemHeader> again = xmodem::parseYModemHeader(block, blockSize);
    check(again && again->name == header->name && again->size == header->size.value_or(0) &&
          again->modified == header->modified.value_or(0));
    return 0;
}
