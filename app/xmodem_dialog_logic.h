#pragma once
// What the XModem dialog decides, apart from its controls so that tests can ask it directly:
// which engine a protocol item takes, how the file field's text reads as the files of a batch
// to send or the folder to receive one into, and what the log says of a batch's files.

#include <QString>
#include <QStringList>
#include <optional>

#include "va_protocol.h"
#include "ymodem_component.h"

namespace xmodemdialog {

// The protocol box's items: the three XModem ones, then YMODEM and YMODEM-G.
QStringList protocolItems();
// Whether the item at `index` sends or receives a batch by YMODEM.
bool isBatch(int index);
// The engines' protocol for an XModem item and for a batch item.
TVaXProtocol xmodemProtocol(int index);
TVaYProtocol ymodemProtocol(int index);

// The file field of a batch: names separated by blanks; a name that holds a blank or a double
// quote, or is empty, stands between double quotes, a double quote inside it doubled:
//   /data/a.bin "/data/my file.bin" "say ""hi"".txt"
QString fieldText(const QStringList &names);
struct FieldNames {
    QStringList names;
    QString error; // why the text reads as no names at all
};
FieldNames readField(const QString &text);

// What a press of Send or Receive starts.
struct TransferPlan {
    bool batch = false;
    QString fileName;  // XModem: the field's text as it stands
    QStringList files; // a batch to send
    QString folder;    // the folder a batch is received into
    QString error;     // when set, nothing starts and the log says this
};
TransferPlan planTransfer(int protocolIndex, bool send, const QString &field);

// The session log's name of a batch transfer, as the XModem one names its file and protocol.
QString batchTransferName(bool send, const QStringList &files, const QString &folder, TVaYProtocol protocol);

// A batch's log lines, file by file, as xmodem-cli prints them too.
class BatchLog {
public:
    // The line for a file as it begins: its name (as read, or as stored) and size (0 when the
    // sender gave none).
    QString fileBegun(const QString &name, int size);
    // The line for a file that is complete.
    QString fileDone(const QString &name, qint64 size);
    // At the transfer's end: the line for a file begun and not completed, if there is one.
    std::optional<QString> transferEnded();

private:
    std::optional<QString> current_; // the file begun and not yet complete
};

} // namespace xmodemdialog
