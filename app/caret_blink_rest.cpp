/*
 * Watches the whole application's input and sets the caret's flash time to 0 once the timer runs
 * out; the next input restores it.
 */
#include "caret_blink_rest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

// The platform's flash time is read here, before rest() can replace it with 0.
CaretBlinkRest::CaretBlinkRest(int blinkingMs, QObject *parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    restTimer_.setSingleShot(true);
    restTimer_.setInterval(blinkingMs);
    connect(&restTimer_, &QTimer::timeout, this, [this] { rest(); });
    qApp->installEventFilter(this);
    restTimer_.start();
}

CaretBlinkRest::~CaretBlinkRest() {
    qApp->removeEventFilter(this);
    if (resting_)
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool CaretBlinkRest::eventFilter(QObject *, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        if (resting_) {
            resting_ = false;
            QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
        }
        // Starting a running timer begins its interval again, so each input postpones the rest.
        restTimer_.start();
        break;
    default:
        break;
    }
    // The filter only watches: returning true would keep the event from its widget.
    return false;
}

// A flash time of 0 shows the caret steadily.
void CaretBlinkRest::rest() {
    resting_ = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}
