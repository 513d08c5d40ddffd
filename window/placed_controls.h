#pragma once
// Controls at their designed positions: the dialogs are laid out by left, top, width and
// height, as they were designed, rather than by layouts. The design's face may be missing and
// another one wider: a label is as wide as its text and a check box never narrower than its
// caption, and a control that grows into the next one on its row pushes that one to the right.

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace window {

QLabel *placedLabel(QWidget *parent, const QString &text, int x, int y);
QLineEdit *placedEdit(QWidget *parent, int x, int y, int w, int h, const QString &text = QString());
// Buttons that do not take Enter for themselves: the dialogs have no default action.
QPushButton *placedButton(QWidget *parent, const QString &caption, int x, int y, int w, int h);
QCheckBox *placedCheckBox(QWidget *parent, const QString &caption, int x, int y, int w, int h);

// A label that shows changing values, sized to its text each time; the controls after it on its
// row make room for a long value and come back to their places for a short one.
void setLabelText(QLabel *label, const QString &text);

// The right edge of the rightmost placed control of `parent`.
int placedRight(const QWidget *parent);

} // namespace window
