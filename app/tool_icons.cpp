/*
 * Draws the program's icons from painter functions instead of image files. Each public function
 * wraps one or more of them in an icon engine, which runs them only when a widget asks for a
 * picture and caches the result by pixel size, mode and state. The drawing helpers share one
 * coordinate system of 16 x 16 units with y growing downwards; the engine scales it to the
 * requested size. Pictures are layered from back to front, so the order of the helper calls
 * decides what covers what.
 */
#include "tool_icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <functional>

namespace {

// Shared by the drawings below, so a change here alters several icons at once.
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 244);
const QColor kGo(30, 140, 60);
const QColor kAgain(30, 90, 190);
const QColor kWarn(200, 60, 30);
const QColor kChip(90, 90, 100);

using Painter = std::function<void(QPainter &)>;

// Paints a 16 x 16 design at whatever size and scale a widget asks for, when it first asks:
// nothing is painted for sizes no screen uses, and the window comes up sooner. The pictures
// painted are kept. A mode or state without a picture of its own is the normal picture as the
// style turns it into that mode (greyed when disabled).
class PaintedIconEngine : public QIconEngine {
public:
    // A second call for the same mode and state replaces the first painter. Register painters
    // before the icon is used: pictures already in the cache are not dropped here.
    void add(const Painter &draw, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off) {
        painters_.insert(key(mode, state), draw);
    }

    // QIcon calls this when a shared icon has to be modified. The copy takes both the painters and
    // the cached pictures.
    QIconEngine *clone() const override { return new PaintedIconEngine(*this); }

    // Asks for the picture in device pixels, so a 16 x 16 rect on a screen scaled by 1.5 gets a 24
    // x 24 pixmap. The ratio is set on a local copy, which leaves the cached picture at ratio 1.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, picture);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        // A normal, off picture of 24 x 24 pixels is cached as "24x24/1", because QIcon::Off has
        // the value 1 and QIcon::On the value 0.
        const QString name = QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(key(mode, state));
        if (const auto found = painted_.constFind(name); found != painted_.cend())
            return *found;
        QPixmap picture;
        if (const auto own = painters_.constFind(key(mode, state)); own != painters_.cend()) {
            picture = paintAt(*own, size);
        } else {
            // Tries the normal picture of the same state, then the normal off one. Every engine
            // must therefore have a Normal/Off painter, since calling an empty std::function
            // throws. An icon with a single painter looks the same on and off.
            const Painter normal = painters_.value(key(QIcon::Normal, state), painters_.value(key(QIcon::Normal, QIcon::Off)));
            picture = paintAt(normal, size);
            if (mode != QIcon::Normal) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
            }
        }
        // Entries are not evicted; they last as long as the engine, one for each size, mode and
        // state asked for.
        painted_.insert(name, picture);
        return picture;
    }

private:
    // The state is 0 or 1, so doubling the mode keeps all pairs apart: Normal gives 0 and 1,
    // Disabled 2 and 3.
    static int key(QIcon::Mode mode, QIcon::State state) { return int(mode) * 2 + int(state); }

    static QPixmap paintAt(const Painter &draw, const QSize &size) {
        QPixmap picture(size);
        // A new pixmap has undefined contents, so it must be cleared before drawing.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Pen widths scale too: at 24 pixels the factor is 1.5 and a pen of width 1 covers 1.5
        // pixels. A size that is not square stretches the design.
        p.scale(size.width() / 16.0, size.height() / 16.0);
        draw(p);
        return picture;
    }

    QHash<int, Painter> painters_;
    QHash<QString, QPixmap> painted_;
};

QIcon iconOf(const Painter &draw) {
    // The QIcon built from it takes ownership of the engine.
    auto *engine = new PaintedIconEngine;
    engine->add(draw);
    return QIcon(engine);
}

// A sheet with its top-right corner cut off by 3 units. Like the other helpers it leaves its pen
// and brush set, so each helper sets those it needs.
void page(QPainter &p, const QRectF &r) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

void textLines(QPainter &p, const QRectF &r) {
    p.setPen(QPen(kInk, 1));
    // For the sheet used below, top 0.5 and bottom 13.5, the lines fall at 3.5, 6, 8.5 and 11; the
    // next would be 13.5, past the limit of 12.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// A digit 0 or 1 in a cell of 2.5 x 3.5 at `topLeft`, drawn with strokes: a font would be
// loaded for these two glyphs alone, and at this size strokes are the sharper.
void bit(QPainter &p, QPointF topLeft, bool one) {
    // Uses the caller's pen and brush; binaryMarks() clears the brush so that the zeros stay
    // hollow.
    if (one)
        p.drawLine(topLeft + QPointF(1.25, 0), topLeft + QPointF(1.25, 3.5));
    else
        p.drawEllipse(QRectF(topLeft, QSizeF(2.5, 3.5)));
}

void binaryMarks(QPainter &p, const QRectF &r) {
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(Qt::NoBrush);
    // Two cells of 2.5 with a gap of 1 are 6 wide, so starting 3 left of the centre centres them.
    // The rows read 01 and 10.
    const qreal left = r.center().x() - 3;
    for (const auto &[top, first] : {std::pair{r.top() + 1.5, false}, std::pair{r.top() + 6.5, true}}) {
        bit(p, QPointF(left, top), first);
        bit(p, QPointF(left + 3.5, top), !first);
    }
}

void chip(QPainter &p, const QRectF &r) {
    p.setPen(QPen(kInk, 1));
    // The pins reach 1.5 beyond the rect on both sides, so the caller must leave room. For a top
    // of 1.5 and a height of 10 they lie at 3, 5.5, 8 and 10.5.
    for (qreal y = r.top() + 1.5; y < r.bottom(); y += 2.5) {
        p.drawLine(QPointF(r.left() - 1.5, y), QPointF(r.left(), y));
        p.drawLine(QPointF(r.right(), y), QPointF(r.right() + 1.5, y));
    }
    p.setBrush(kChip);
    p.drawRect(r);
}

// An arrow pointing right into the bottom-right corner: "send".
void sendArrow(QPainter &p, const QColor &colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPolygonF arrow;
    arrow << QPointF(8, 10) << QPointF(12, 10) << QPointF(12, 7.5) << QPointF(16, 12)
          << QPointF(12, 16) << QPointF(12, 13.5) << QPointF(8, 13.5);
    p.drawPolygon(arrow);
}

// A circular arrow in the bottom-right corner: "again".
void againArrow(QPainter &p) {
    p.setPen(QPen(kAgain, 1.8));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The arc runs
    // from the top round the left and bottom to the right, leaving the top-right quarter open; the
    // head sits at its upper end and points right, into the gap.
    p.drawArc(QRectF(8.5, 8.5, 6.5, 6.5), 90 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kAgain);
    QPolygonF head;
    head << QPointF(11.5, 6.5) << QPointF(14.5, 8.6) << QPointF(11.5, 10.7);
    p.drawPolygon(head);
}

// There is no default branch: a ToolPicture value added without a case here gives a fully
// transparent icon.
void drawPicture(QPainter &p, ToolPicture picture) {
    const QRectF paper(1.5, 0.5, 10, 13);
    switch (picture) {
    case ToolPicture::SendText:
        page(p, paper);
        textLines(p, paper);
        sendArrow(p, kGo);
        break;
    case ToolPicture::ResendText:
        page(p, paper);
        textLines(p, paper);
        againArrow(p);
        break;
    case ToolPicture::TextSettings: {
        page(p, paper);
        textLines(p, paper);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(230, 180, 40));
        // Both circles are centred on (12, 12); the smaller one, in the paper colour, looks like a
        // hole in the disc.
        p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
        p.setBrush(kPaper);
        p.drawEllipse(QRectF(10.8, 10.8, 2.4, 2.4));
        break;
    }
    case ToolPicture::Reset: {
        p.setPen(QPen(kWarn, 2));
        p.setBrush(Qt::NoBrush);
        // Starts at 120 degrees and sweeps 300, ending at 60, so the gap is centred on the top,
        // where the vertical stroke passes through.
        p.drawArc(QRectF(2, 2.5, 12, 12), 120 * 16, 300 * 16);
        p.drawLine(QPointF(8, 1), QPointF(8, 8));
        break;
    }
    case ToolPicture::XModem: {
        p.setPen(Qt::NoPen);
        p.setBrush(kGo);
        QPolygonF right;
        right << QPointF(1, 3) << QPointF(10, 3) << QPointF(10, 0.5) << QPointF(15, 5)
              << QPointF(10, 9.5) << QPointF(10, 7) << QPointF(1, 7);
        p.drawPolygon(right);
        p.setBrush(kAgain);
        // The first arrow turned by half a turn about the centre (8, 8): its tip (15, 5) becomes
        // (1, 11).
        QPolygonF left;
        left << QPointF(15, 9) << QPointF(6, 9) << QPointF(6, 6.5) << QPointF(1, 11)
             << QPointF(6, 15.5) << QPointF(6, 13) << QPointF(15, 13);
        p.drawPolygon(left);
        break;
    }
    case ToolPicture::SendBinary:
        page(p, paper);
        binaryMarks(p, paper);
        sendArrow(p, kGo);
        break;
    case ToolPicture::ResendBinary:
        page(p, paper);
        binaryMarks(p, paper);
        againArrow(p);
        break;
    case ToolPicture::SendHex:
        chip(p, QRectF(2.5, 1.5, 8, 10));
        sendArrow(p, kGo);
        break;
    case ToolPicture::ResendHex:
        chip(p, QRectF(2.5, 1.5, 8, 10));
        againArrow(p);
        break;
    }
}

// A plug and a socket, apart when up, joined when down.
void drawPlug(QPainter &p, bool joined, const QColor &lamp, bool greyed) {
    const QColor ink = greyed ? QColor(150, 150, 150) : kInk;
    // The gap is shared between the two halves. Joined, the body ends at 6, the pins run from 6 to
    // 8 and the socket starts at 8. Apart, the pins end at 6.5 and the socket starts at 9.5, 3
    // units away.
    const qreal gap = joined ? 0 : 3;
    p.setPen(QPen(ink, 1));
    p.setBrush(greyed ? QColor(200, 200, 200) : QColor(120, 120, 130));
    p.drawRect(QRectF(1, 5, 5 - gap / 2, 6));                       // plug body
    p.drawLine(QPointF(6 - gap / 2, 6.5), QPointF(8 - gap / 2, 6.5)); // pins
    p.drawLine(QPointF(6 - gap / 2, 9.5), QPointF(8 - gap / 2, 9.5));
    p.drawRect(QRectF(8 + gap / 2, 4, 5, 8));                       // socket
    p.setBrush(lamp);
    p.drawEllipse(QRectF(12, 0.5, 3.5, 3.5));
}

} // namespace

QIcon toolIcon(ToolPicture picture) {
    // The picture is captured by value because the painter runs later, after this function has
    // returned.
    return iconOf([picture](QPainter &p) { drawPicture(p, picture); });
}

QIcon programIcon() {
    return iconOf([](QPainter &p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0, 0, 128));
        p.drawRoundedRect(QRectF(0.5, 1.5, 15, 11), 1.5, 1.5);
        p.setPen(QPen(QColor(255, 255, 0), 1.2));
        p.drawLine(QPointF(3, 5), QPointF(5.5, 7));
        p.drawLine(QPointF(5.5, 7), QPointF(3, 9));
        p.drawLine(QPointF(7, 9.5), QPointF(11, 9.5));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kChip);
        p.drawRect(QRectF(5, 13, 6, 2));
    });
}

QIcon overflowArrow(Qt::Orientation bar) {
    return iconOf([bar](QPainter &p) {
        // The chevrons are designed pointing right. This maps (x, y) to (16 - y, x), so the first
        // tip at (7.5, 8) lands on (8, 7.5) and points down.
        if (bar == Qt::Vertical) {
            p.translate(16, 0);
            p.rotate(90);
        }
        p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const qreal x : {4.5, 9.0}) {
            p.drawLine(QPointF(x, 4.5), QPointF(x + 3, 8));
            p.drawLine(QPointF(x + 3, 8), QPointF(x, 11.5));
        }
    });
}

QIcon connectGlyph() {
    // Active/On has no painter of its own, so a pressed button that is already down shows the
    // Normal/On picture as the style renders it for active icons.
    auto *engine = new PaintedIconEngine;
    engine->add([](QPainter &p) { drawPlug(p, false, QColor(170, 30, 30), false); }, QIcon::Normal, QIcon::Off);
    engine->add([](QPainter &p) { drawPlug(p, false, QColor(200, 200, 200), true); }, QIcon::Disabled, QIcon::Off);
    engine->add([](QPainter &p) { drawPlug(p, true, QColor(230, 180, 40), false); }, QIcon::Active, QIcon::Off);
    engine->add([](QPainter &p) { drawPlug(p, true, QColor(40, 190, 60), false); }, QIcon::Normal, QIcon::On);
    engine->add([](QPainter &p) { drawPlug(p, true, QColor(200, 200, 200), true); }, QIcon::Disabled, QIcon::On);
    return QIcon(engine);
}
