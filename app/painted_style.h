#pragma once
// The platform's style with the pictures it would read from image files at start painted
// instead. The menu bar asks for its overflow arrow as it is made; reading that arrow's file
// loads every image-format plugin there is (JPEG, GIF, ICO and their libraries) just to find
// the PNG reader, which costs the start time and about half a megabyte.

#include <QProxyStyle>

class PaintedStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap picture, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
