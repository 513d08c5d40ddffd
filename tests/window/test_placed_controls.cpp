// Controls at their designed places: a label as wide as its text, a check box never narrower
// than its caption, and a control that grows into the next one on its row pushes that one to
// the right, keeping at most the designed gap; a shorter text lets it come back.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "placed_controls.h"

class TestPlacedControls : public QObject {
    Q_OBJECT

private slots:
    void controlsStandWhereDesigned();
    void labelIsAsWideAsItsText();
    void wideCaptionPushesTheNextOnItsRow();
    void changingValuePushesAndLetsBack();
    void otherRowsStay();
};

void TestPlacedControls::controlsStandWhereDesigned() {
    QWidget parent;
    QLineEdit *edit = window::placedEdit(&parent, 8, 88, 73, 21, QStringLiteral("1d008000"));
    QPushButton *button = window::placedButton(&parent, QStringLiteral("Send"), 256, 145, 75, 25);
    QCOMPARE(edit->geometry(), QRect(8, 88, 73, 21));
    QCOMPARE(edit->text(), QStringLiteral("1d008000"));
    QCOMPARE(button->geometry(), QRect(256, 145, 75, 25));
    QVERIFY(!button->autoDefault()); // the dialogs have no default action
    QCOMPARE(window::placedRight(&parent), 256 + 75);
}

void TestPlacedControls::labelIsAsWideAsItsText() {
    QWidget parent;
    QLabel *label = window::placedLabel(&parent, QStringLiteral("Load Address"), 8, 72);
    QCOMPARE(label->pos(), QPoint(8, 72));
    QCOMPARE(label->size(), label->sizeHint());
}

void TestPlacedControls::wideCaptionPushesTheNextOnItsRow() {
    QWidget parent;
    // Designed 20 pixels wide with 4 pixels before the button: far too narrow for its caption.
    QCheckBox *box = window::placedCheckBox(&parent, QStringLiteral("A caption much wider than designed"), 10, 10, 20, 17);
    QPushButton *button = window::placedButton(&parent, QStringLiteral("Go"), 34, 8, 50, 21);
    QCOMPARE(box->width(), box->sizeHint().width());
    QCOMPARE(button->x(), box->geometry().right() + 1 + 4);
    QCOMPARE(button->y(), 8);
    // A designed gap wider than six pixels shrinks to six.
    QWidget wide;
    QCheckBox *far = window::placedCheckBox(&wide, QStringLiteral("A caption much wider than designed"), 10, 10, 20, 17);
    QPushButton *next = window::placedButton(&wide, QStringLiteral("Go"), 60, 8, 50, 21);
    QVERIFY(far->geometry().right() + 1 > 60);
    QCOMPARE(next->x(), far->geometry().right() + 1 + 6);
}

void TestPlacedControls::changingValuePushesAndLetsBack() {
    QWidget parent;
    QLabel *value = window::placedLabel(&parent, QStringLiteral("0"), 54, 117);
    QLabel *after = window::placedLabel(&parent, QStringLiteral("Count"), 88, 117);
    QCOMPARE(after->x(), 88);
    window::setLabelText(value, QStringLiteral("1234567890123456789"));
    QCOMPARE(value->size(), value->sizeHint());
    QVERIFY(after->x() > 88);
    QCOMPARE(after->x(), value->geometry().right() + 1 + 6);
    window::setLabelText(value, QStringLiteral("1"));
    QCOMPARE(after->x(), 88);
}

void TestPlacedControls::otherRowsStay() {
    QWidget parent;
    QLabel *value = window::placedLabel(&parent, QStringLiteral("0"), 54, 117);
    QPushButton *below = window::placedButton(&parent, QStringLiteral("Cancel"), 88, 145, 75, 25);
    window::setLabelText(value, QStringLiteral("1234567890123456789"));
    QCOMPARE(below->geometry(), QRect(88, 145, 75, 25));
}

QTEST_MAIN(TestPlacedControls)
#include "test_placed_controls.moc"
