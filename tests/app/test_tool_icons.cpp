// The painted pictures: drawn at the size and scale asked for, greyed by the style where a
// mode has no picture of its own, the connect glyph's own picture for each of its states, and
// the style that paints the menu bar's overflow arrow instead of reading it from a file.

#include <QApplication>
#include <QIcon>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include "painted_style.h"
#include "tool_icons.h"

namespace {
// How many pixels are not fully transparent.
int inkOf(const QPixmap &pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y)) != 0;
    return ink;
}

// Whether any image-format plugin (JPEG, GIF, ICO...) is loaded into this process.
bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}
} // namespace

class TestToolIcons : public QObject {
    Q_OBJECT
private slots:
    void drawnAtTheSizeAsked_data();
    void drawnAtTheSizeAsked();
    void disabledIsGreyedWithoutAPictureOfItsOwn();
    void connectGlyphHasAPictureForEachState();
    // Last: it sets the application's style.
    void menuBarMadeWithoutImagePlugins();
};

void TestToolIcons::drawnAtTheSizeAsked_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<qreal>("ratio");
    for (int picture = int(ToolPicture::SendText); picture <= int(ToolPicture::ResendHex); ++picture)
        for (const qreal ratio : {1.0, 2.0})
            QTest::addRow("picture %d at %gx", picture, ratio) << picture << ratio;
}

void TestToolIcons::drawnAtTheSizeAsked() {
    QFETCH(int, picture);
    QFETCH(qreal, ratio);
    const QPixmap pixmap = toolIcon(ToolPicture(picture)).pixmap(QSize(16, 16), ratio);
    QCOMPARE(pixmap.size(), QSize(16, 16) * ratio);
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    // Drawn to scale: the picture at twice the ratio covers some four times the pixels.
    const int ink = inkOf(pixmap);
    const int inkAtOne = inkOf(toolIcon(ToolPicture(picture)).pixmap(QSize(16, 16), 1.0));
    QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
    if (ratio == 2.0)
        QVERIFY2(ink > 3 * inkAtOne && ink < 5 * inkAtOne, qPrintable(QStringLiteral("%1 / %2").arg(ink).arg(inkAtOne)));
}

void TestToolIcons::disabledIsGreyedWithoutAPictureOfItsOwn() {
    const QIcon icon = toolIcon(ToolPicture::XModem);
    const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage();
    QVERIFY(normal != disabled);
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x) {
            const QColor c = disabled.pixelColor(x, y);
            QVERIFY(qAbs(c.red() - c.green()) < 40 && qAbs(c.green() - c.blue()) < 40);
        }
}

void TestToolIcons::connectGlyphHasAPictureForEachState() {
    const QIcon glyph = connectGlyph();
    QList<QImage> pictures;
    for (const auto &[mode, state] : {std::pair{QIcon::Normal, QIcon::Off}, {QIcon::Disabled, QIcon::Off},
                                      {QIcon::Active, QIcon::Off}, {QIcon::Normal, QIcon::On}}) {
        const QImage picture = glyph.pixmap(16, mode, state).toImage();
        QVERIFY(!pictures.contains(picture));
        pictures.append(picture);
    }
}

void TestToolIcons::menuBarMadeWithoutImagePlugins() {
    QVERIFY(!imagePluginLoaded());
    QApplication::setStyle(new PaintedStyle);
    for (const auto picture : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        QVERIFY(inkOf(QApplication::style()->standardIcon(picture).pixmap(16)) > 10);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!imagePluginLoaded());
    // What the style passes on still comes from the platform's style.
    QVERIFY(!QApplication::style()->standardIcon(QStyle::SP_DialogOkButton).isNull());
}

QTEST_MAIN(TestToolIcons)
#include "test_tool_icons.moc"
