#pragma once
// The tool-button pictures and the four-state glyph of the connect button, drawn here so
// that the program carries no image files of anyone else's. Each picture is a 16 x 16 design
// painted with QPainter, so it stays sharp at any screen scale.

#include <QIcon>

enum class ToolPicture {
    SendText,
    ResendText,
    TextSettings,
    Reset,
    XModem,
    SendBinary,
    ResendBinary,
    SendHex,
    ResendHex,
};

QIcon toolIcon(ToolPicture picture);

// The program's own picture: a small terminal screen with a prompt.
QIcon programIcon();

// The double chevron of a bar's overflow button, pointing along the bar.
QIcon overflowArrow(Qt::Orientation bar);

// Up (port closed), disabled, pressed, and down (port asked open).
QIcon connectGlyph();
