#include "answered_message_boxes.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>

namespace windowtest {

AnsweredMessageBoxes::AnsweredMessageBoxes() {
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, &AnsweredMessageBoxes::answerModalBox);
    poll_.start();
}

void AnsweredMessageBoxes::answerModalBox() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    texts.append(box->text());
    if (beforeAnswer)
        beforeAnswer(box->text());
    QWidget *owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    box->button(QMessageBox::Ok)->click();
    // As a window manager does, and the offscreen platform does not: the window the box
    // belonged to is the active one again.
    if (owner && owner->isVisible())
        owner->activateWindow();
}

} // namespace windowtest
