#pragma once
// The one guard every window handler runs under. Handlers are connected through
// `HandlerGuard::connect`, which wraps them so that an error escaping a handler ends that
// handler and is shown as the general error report; the program then goes on with the next
// event. Handlers themselves need no try/catch for this.

#include <QObject>
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

#include "user_dialogs.h"

namespace window {

// The text of the general error report: a full stop is added when the text's last
// character has a code above that of the full stop.
QString errorReportText(const QString &message);

class HandlerGuard {
public:
    HandlerGuard(UserDialogs &dialogs, QWidget *window) : dialogs_(dialogs), window_(window) {}

    // Runs `handler` now, reporting what escapes it.
    template <typename Handler> void run(Handler &&handler) const {
        try {
            handler();
        } catch (const std::exception &e) {
            report(QString::fromLocal8Bit(e.what()));
        }
    }

    // Connects `signal` to `handler`, which takes the signal's arguments or none of them.
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection connect(Sender *sender, Signal signal, Handler handler) const {
        return QObject::connect(sender, signal, window_, [this, handler](auto &&...args) {
            run([&] {
                if constexpr (std::is_invocable_v<const Handler &, decltype(args)...>)
                    handler(std::forward<decltype(args)>(args)...);
                else
                    handler();
            });
        });
    }

    void report(const QString &message) const;

private:
    UserDialogs &dialogs_;
    QWidget *window_;
};

} // namespace window
