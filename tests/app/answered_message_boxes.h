#pragma once
// The program's real message boxes (QtUserDialogs), answered as a user answers them: each box
// that comes up modal is noted and closed with OK from a timer while its own event loop runs,
// and the window it belonged to becomes the active one again, as under a window manager.
// What is noted is what the box showed, so a test sees the real modal loop and its end.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "user_dialogs.h"

namespace windowtest {

class AnsweredMessageBoxes : public QObject {
    Q_OBJECT
public:
    AnsweredMessageBoxes();

    window::QtUserDialogs dialogs;
    QStringList texts; // the text of every box answered, in order
    // Called with each box's text just before it is answered.
    std::function<void(const QString &text)> beforeAnswer;

private:
    void answerModalBox();

    QTimer poll_;
};

} // namespace windowtest
