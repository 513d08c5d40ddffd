#pragma once
// board-load's command line.

#include <QString>
#include <QStringList>
#include <optional>

extern const char kBoardLoadUsage[];

struct BoardLoadOptions {
    QString port;
    int baud = 115200;
    QString address = QStringLiteral("1d008000"); // the loader dialog's defaults
    QString flashSizeK = QStringLiteral("512");
    bool dtrLow = false; // the terminal's "DTR low" mark: DTR asserted after the pulse
    QString hexFile;
    bool help = false;
};

// The options, or nothing with `error` set.
std::optional<BoardLoadOptions> parseBoardLoadOptions(const QStringList &arguments, QString &error);
