#pragma once
// The command line of xmodem-cli:
//   xmodem-cli send|receive --port DEVICE [--baud N] [--protocol xmodem|1k|g]
//              [--timeout MS] [--max-errors N] [--buffer-size BYTES] FILE
//   xmodem-cli send --protocol ymodem|ymodem-g [...] FILE...
//   xmodem-cli receive --protocol ymodem|ymodem-g [--overwrite] [...] FOLDER
//   xmodem-cli --help
// --buffer-size sets the engine's receive buffer (four blocks by default); the port holds back
// what does not fit, so a larger one only lets the receiver fall further behind a fast line.

#include <QString>
#include <QStringList>
#include <optional>

#include "xmodem_component.h"
#include "ymodem_component.h"

struct CliOptions {
    TVaTransferMode mode = TVaTransferMode::tmUpload;
    QString port;
    int baud = 115200;
    TVaXProtocol protocol = TVaXProtocol::XModem;
    std::optional<TVaYProtocol> batchProtocol; // YMODEM: files to send, or the folder to receive into
    bool overwrite = false;
    std::optional<int> timeoutMs;
    std::optional<int> maxErrors;
    std::optional<int> bufferSize;
    QString file;        // XModem's file, YMODEM's folder when receiving
    QStringList files;   // YMODEM's files to send
    bool help = false; // -h or --help: the usage, nothing else
};

// The options, or none with `error` set to what is wrong.
std::optional<CliOptions> parseCliOptions(const QStringList &arguments, QString &error);

extern const char kCliUsage[];
