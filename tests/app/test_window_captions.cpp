// Every caption of the program's windows is whole at the desktop's font: each label, check box
// and button is wide and high enough for its text and lies inside its parent, and none of them
// runs into another control, also while a transfer fills the progress labels with long numbers.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <optional>

#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "about.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "window_fixture.h"

using windowtest::Windows;

namespace {
bool showActive(QWidget &window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Each shows one window as the user sees it at work, or gives nothing when it does not come up.
QWidget *mainWindow(Windows &w) { return w.showAndActivate() ? &w.term() : nullptr; }
QWidget *textTransfer(Windows &w) { return showActive(w.transfer()) ? &w.transfer() : nullptr; }
QWidget *about(Windows &w) { return showActive(w.about()) ? &w.about() : nullptr; }

// A transfer of a megabyte file: the longest numbers a board's transfer brings.
QWidget *xmodemAtWork(Windows &w) {
    if (!showActive(w.xmodem()))
        return nullptr;
    w.xmodem().VaXModem1FileInit(QStringLiteral("/home/user/boards/image.bin"), 1048576);
    w.xmodem().VaXModem1PacketEvent(1024, 1048576);
    return &w.xmodem();
}

// The load of the largest image of the default flash size.
QWidget *loaderAtWork(Windows &w) {
    if (!showActive(w.loader()))
        return nullptr;
    w.loader().VaXModem2FileInfo(524288);
    w.loader().VaXModem2PacketEvent(512, 524288);
    return &w.loader();
}

struct WindowCase {
    const char *name;
    QWidget *(*show)(Windows &);
};
constexpr WindowCase kWindows[] = {
    {"main window", mainWindow}, {"text transfer", textTransfer}, {"xmodem", xmodemAtWork},
    {"loader", loaderAtWork},     {"about", about},
};

// A caption and the room the style draws it in: a label's contents, the text beside a check
// box's indicator, a push button's inside.
struct Caption {
    QString text;
    QRect room;
    bool wraps = false;
};

std::optional<Caption> captionOf(const QWidget *control) {
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return Caption{label->text(), label->contentsRect(), label->wordWrap()};
    QStyle::SubElement room;
    if (qobject_cast<const QCheckBox *>(control))
        room = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QPushButton *>(control))
        room = QStyle::SE_PushButtonContents;
    else
        return std::nullopt;
    const auto *button = static_cast<const QAbstractButton *>(control);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return Caption{button->text(), button->style()->subElementRect(room, &option, button)};
}

// What a caption may not run into: the controls, not the boxes and panels that hold them.
bool isControl(const QWidget *w) {
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QProgressBar *>(w);
}

QString describe(const QWidget *w) {
    const std::optional<Caption> caption = captionOf(w);
    const QRect g = w->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), caption ? caption->text : QString())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

QString captionProblem(const QWidget *control, const Caption &caption) {
    const QFontMetrics metrics(control->font());
    const QSize needed =
        caption.wraps ? metrics.boundingRect(QRect(QPoint(), QSize(caption.room.width(), QWIDGETSIZE_MAX)),
                                             Qt::TextWordWrap, caption.text)
                            .size()
                      : metrics.size(Qt::TextShowMnemonic, caption.text);
    if (needed.width() <= caption.room.width() && needed.height() <= caption.room.height())
        return {};
    return QStringLiteral("%1 needs %2x%3 for its caption and has %4x%5")
        .arg(describe(control))
        .arg(needed.width())
        .arg(needed.height())
        .arg(caption.room.width())
        .arg(caption.room.height());
}

QList<const QWidget *> shownChildren(const QWidget *parent) {
    QList<const QWidget *> shown;
    for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisible())
            shown.append(child);
    return shown;
}

QStringList layoutProblems(const QWidget *window) {
    QStringList problems;
    QList<const QWidget *> parents{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && w->isVisible())
            parents.append(w);
    for (const QWidget *parent : parents) {
        const QList<const QWidget *> children = shownChildren(parent);
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QWidget *control = children.at(i);
            const std::optional<Caption> caption = captionOf(control);
            if (!caption)
                continue;
            if (!caption->text.isEmpty()) {
                if (const QString problem = captionProblem(control, *caption); !problem.isEmpty())
                    problems.append(problem);
                if (!parent->rect().contains(control->geometry()))
                    problems.append(QStringLiteral("%1 reaches out of %2").arg(describe(control), describe(parent)));
            }
            for (qsizetype j = 0; j < children.size(); ++j) {
                const QWidget *other = children.at(j);
                // A pair of captioned controls is looked at once.
                if (j != i && isControl(other) && !(captionOf(other) && j < i) &&
                    control->geometry().intersects(other->geometry()))
                    problems.append(QStringLiteral("%1 runs into %2").arg(describe(control), describe(other)));
            }
        }
    }
    return problems;
}
} // namespace

class TestWindowCaptions : public QObject {
    Q_OBJECT

private slots:
    void captionsFitAndKeepApart_data();
    void captionsFitAndKeepApart();
};

void TestWindowCaptions::captionsFitAndKeepApart_data() {
    QTest::addColumn<int>("window");
    for (int i = 0; i < int(std::size(kWindows)); ++i)
        QTest::newRow(kWindows[i].name) << i;
}

void TestWindowCaptions::captionsFitAndKeepApart() {
    QFETCH(int, window);
    Windows w;
    const QWidget *shown = kWindows[window].show(w);
    QVERIFY(shown);
    const QStringList problems = layoutProblems(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestWindowCaptions)
#include "test_window_captions.moc"
