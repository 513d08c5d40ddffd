#pragma once
// Controls at their designed positions: the dialogs are laid out by left, top, width and
// height, as they were designed, rather than by layouts.

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QLabel *placedLabel(QWidget *parent, const QString &text, int x, int y);
QLineEdit *placedEdit(QWidget *parent, int x, int y, int w, int h, const QString &text = QString());
// Buttons that do not take Enter for themselves: the dialogs have no default action.
QPushButton *placedButton(QWidget *parent, const QString &caption, int x, int y, int w, int h);
QCheckBox *placedCheckBox(QWidget *parent, const QString &caption, int x, int y, int w, int h);

// A label that shows changing values, sized to its text each time.
void setLabelText(QLabel *label, const QString &text);
