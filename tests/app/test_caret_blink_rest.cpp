// The caret rests after a while without input and blinks again at the next key or click;
// what the platform's blink was comes back, also when the rest ends with the program.

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>

#include "caret_blink_rest.h"

class TestCaretBlinkRest : public QObject {
    Q_OBJECT

private slots:
    void restsAndWakes_data();
    void restsAndWakes();
    void endingGivesTheBlinkBack();
};

namespace {
int flashTime() { return QGuiApplication::styleHints()->cursorFlashTime(); }
} // namespace

void TestCaretBlinkRest::restsAndWakes_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("a key") << QStringLiteral("key");
    QTest::newRow("a click") << QStringLiteral("click");
}

void TestCaretBlinkRest::restsAndWakes() {
    QFETCH(QString, input);
    const int blink = flashTime();
    QVERIFY(blink > 0);
    QPlainTextEdit text;
    text.show();
    CaretBlinkRest rest(100);
    QTRY_COMPARE_WITH_TIMEOUT(flashTime(), 0, 10000);
    if (input == QLatin1String("key"))
        QTest::keyClick(&text, Qt::Key_A);
    else
        QTest::mouseClick(text.viewport(), Qt::LeftButton);
    QCOMPARE(flashTime(), blink);
    // Input keeps it blinking; quiet afterwards lets it rest again.
    QTRY_COMPARE_WITH_TIMEOUT(flashTime(), 0, 10000);
}

void TestCaretBlinkRest::endingGivesTheBlinkBack() {
    const int blink = flashTime();
    {
        CaretBlinkRest rest(50);
        QTRY_COMPARE_WITH_TIMEOUT(flashTime(), 0, 10000);
    }
    QCOMPARE(flashTime(), blink);
}

QTEST_MAIN(TestCaretBlinkRest)
#include "test_caret_blink_rest.moc"
