#pragma once
// The hex view's rows, filled as bytes arrive: 16 bytes a row, the offset first and the
// printable characters beside the bytes, as `hexdump -C` lays them out:
//   00000000  48 65 6c 6c 6f 0d 0a 00  01 02 03 04 05 06 07 08  |Hello...........|
// A row that is not full yet is shown as far as it goes and rewritten when more bytes come.
// Rows end in CR LF, the terminal text's line end.

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace sessionlog {

class HexDump {
public:
    static constexpr int kRowBytes = 16;

    // What changes at the end of the shown rows.
    struct Change {
        qsizetype removeBack = 0; // characters of the unfinished row to take away first
        QByteArray append;
    };

    // `stamp` gives the stamp that starts a row begun among these bytes (called at most once).
    Change add(QByteArrayView bytes, const std::function<QByteArray()> &stamp);
    // Rows begin again at offset 0, with no unfinished row shown.
    void restart();

private:
    QByteArray rowText() const;

    quint64 offset_ = 0; // of the unfinished row
    QByteArray row_;     // its bytes
    QByteArray rowStamp_;
    qsizetype shownLength_ = 0; // of its text on the screen
};

} // namespace sessionlog
