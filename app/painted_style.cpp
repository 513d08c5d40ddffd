/*
 * Answers the two toolbar extension pictures with painted arrows and passes the other requests on
 * to the style that QProxyStyle wraps.
 */
#include "painted_style.h"

#include "tool_icons.h"

QIcon PaintedStyle::standardIcon(StandardPixmap picture, const QStyleOption *option, const QWidget *widget) const {
    switch (picture) {
    case SP_ToolBarHorizontalExtensionButton: return overflowArrow(Qt::Horizontal);
    case SP_ToolBarVerticalExtensionButton: return overflowArrow(Qt::Vertical);
    default: return QProxyStyle::standardIcon(picture, option, widget);
    }
}
