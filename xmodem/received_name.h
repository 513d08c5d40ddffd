#pragma once
// The name a received file is stored under, from the name a sender put in block 0. That name
// is outside input: only its last path part is kept (either slash), "." and ".." are no name,
// control characters become "_", and a name that is left empty becomes kFallbackName; it is
// cut to what a file system takes (255 bytes of UTF-8).

#include <QByteArray>
#include <QString>

namespace xmodem {

inline constexpr char kFallbackName[] = "received.bin";

QString safeReceivedName(const QByteArray &sent);

// The name as it came, for a log line: printable ASCII as it is, every other byte as \xNN.
QString printableName(const QByteArray &sent);

} // namespace xmodem
