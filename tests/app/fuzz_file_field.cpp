// The XModem dialog's file field read on any text: no crash; the text is either refused with a
// reason and no names, or read as names that, written back, read as the same names.

#include <QString>
#include <cstdint>
#include <cstdlib>

#include "xmodem_dialog_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const xmodemdialog::FieldNames read = xmodemdialog::readField(text);
    if (!read.error.isEmpty()) {
        if (!read.names.isEmpty())
            std::abort();
        return 0;
    }
    const xmodemdialog::FieldNames again = xmodemdialog::readField(xmodemdialog::fieldText(read.names));
    if (!again.error.isEmpty() || again.names != read.names)
        std::abort();
    return 0;
}
