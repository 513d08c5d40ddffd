/*
 * Makes child controls at fixed pixel positions; the parent owns and deletes them, so callers must
 * not. Labels get only a position, as their size follows their text.
 */
#include "placed_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel *placedLabel(QWidget *parent, const QString &text, int x, int y) {
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

QLineEdit *placedEdit(QWidget *parent, int x, int y, int w, int h, const QString &text) {
    auto *edit = new QLineEdit(text, parent);
    edit->setGeometry(x, y, w, h);
    return edit;
}

QPushButton *placedButton(QWidget *parent, const QString &caption, int x, int y, int w, int h) {
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    // Inside a QDialog a push button is auto-default unless told otherwise.
    button->setAutoDefault(false);
    return button;
}

QCheckBox *placedCheckBox(QWidget *parent, const QString &caption, int x, int y, int w, int h) {
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(x, y, w, h);
    return box;
}

void setLabelText(QLabel *label, const QString &text) {
    label->setText(text);
    // No layout resizes the label, so longer text would be cut off at the old width.
    label->adjustSize();
}
