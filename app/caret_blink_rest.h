#pragma once
// The text caret stops blinking after a while without the user's input, as desktop toolkits
// do: every blink wakes the program and the window system, so a terminal left open on an
// idle port would never rest. The first key or click lets it blink again.

#include <QObject>
#include <QTimer>

class CaretBlinkRest : public QObject {
public:
    // `blinkingMs`: how long the caret blinks after the last input.
    explicit CaretBlinkRest(int blinkingMs = 10000, QObject *parent = nullptr);
    ~CaretBlinkRest() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();

    QTimer restTimer_;
    int flashTime_; // the platform's blink, given back on input
    bool resting_ = false;
};
