#include "placed_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace window {

namespace {
// Where the design put a control; only controls that carry it take part in their rows.
const char *const kDesignedGeometry = "designedGeometry";
// A pushed control keeps at most this much of the gap the design left before it.
constexpr int kRowGap = 6;

bool onOneRow(const QRect &a, const QRect &b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

struct PlacedControl {
    QWidget *control;
    QRect designed;
};

// The designed place is read once per control: settling a window's rows after each of its
// controls would otherwise look it up by name some ten thousand times.
QList<PlacedControl> placedControls(const QWidget *parent) {
    QList<PlacedControl> placed;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant designed = child->property(kDesignedGeometry);
        if (designed.isValid())
            placed.append({child, designed.toRect()});
    }
    return placed;
}

// From left to right: each control at its designed left, or further right where a control before
// it on its row has grown into it.
void settleRows(const QWidget *parent) {
    QList<PlacedControl> placed = placedControls(parent);
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedControl &a, const PlacedControl &b) {
        return a.designed.left() < b.designed.left();
    });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const QRect &designed = placed.at(i).designed;
        int left = designed.left();
        for (qsizetype j = 0; j < i; ++j) {
            const QRect &before = placed.at(j).designed;
            if (before.left() == designed.left() || !onOneRow(before, designed))
                continue;
            const int gap = std::clamp(designed.left() - before.right() - 1, 0, kRowGap);
            left = std::max(left, placed.at(j).control->geometry().right() + 1 + gap);
        }
        placed.at(i).control->move(left, designed.top());
    }
}

void place(QWidget *control, const QRect &designed, const QSize &size) {
    control->setProperty(kDesignedGeometry, designed);
    control->setGeometry(QRect(designed.topLeft(), size));
    settleRows(control->parentWidget());
}
} // namespace

QLabel *placedLabel(QWidget *parent, const QString &text, int x, int y) {
    auto *label = new QLabel(text, parent);
    place(label, QRect(QPoint(x, y), label->sizeHint()), label->sizeHint());
    return label;
}

QLineEdit *placedEdit(QWidget *parent, int x, int y, int w, int h, const QString &text) {
    auto *edit = new QLineEdit(text, parent);
    place(edit, QRect(x, y, w, h), QSize(w, h));
    return edit;
}

QPushButton *placedButton(QWidget *parent, const QString &caption, int x, int y, int w, int h) {
    auto *button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    place(button, QRect(x, y, w, h), QSize(w, h));
    return button;
}

QCheckBox *placedCheckBox(QWidget *parent, const QString &caption, int x, int y, int w, int h) {
    auto *box = new QCheckBox(caption, parent);
    place(box, QRect(x, y, w, h), QSize(std::max(w, box->sizeHint().width()), h));
    return box;
}

void setLabelText(QLabel *label, const QString &text) {
    const int width = label->width();
    label->setText(text);
    label->adjustSize();
    // A progress label is set once a block: its row moves only when its width changes.
    if (label->width() != width)
        settleRows(label->parentWidget());
}

int placedRight(const QWidget *parent) {
    int right = 0;
    for (const PlacedControl &placed : placedControls(parent))
        right = std::max(right, placed.control->geometry().right() + 1);
    return right;
}

} // namespace window
