#pragma once
// Bytes typed into the "Send Bytes" line, in one of two forms:
//   hex pairs:  "2F 3F 21 0D 0A" (blanks between pairs optional, digits of either case)
//   text:       "AT\r\n", with the escapes \r \n \t \\ and \xNN; other characters go as
//               UTF-8
// An entry with a fault gives no bytes and the fault's position (1-based, in characters).

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace sessionlog {

struct TypedBytes {
    QByteArray bytes;
    qsizetype faultPosition = 0; // 0: no fault
    QString fault;
    bool ok() const { return faultPosition == 0; }
};

TypedBytes readHexPairs(QStringView entry);
TypedBytes readEscapedText(QStringView entry);

} // namespace sessionlog
