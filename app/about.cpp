/*
 * Builds the About box at fixed pixel positions in the constructor. OK only hides it, so the same
 * instance can be shown again with its labels as they were.
 */
#include "about.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "design_font.h"
#include "tool_icons.h"

namespace {
QLabel *label(QWidget *parent, const QString &text, int x, int y, int w = 0, int h = 0) {
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    // A width of 0 leaves the text unwrapped and the size unset; otherwise the height must hold
    // every wrapped line.
    if (w > 0) {
        l->setWordWrap(true);
        l->setFixedSize(w, h);
    }
    return l;
}
} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setFont(window::designFont());
    setFixedSize(298, 213);

    auto *panel = new QFrame(this);
    panel->setGeometry(8, 8, 281, 172);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setGeometry(24, 16, 33, 33);
    ProgramIcon->setPixmap(programIcon().pixmap(33, 33));
    ProgramIcon->setScaledContents(true);

    ProductName = label(panel, QStringLiteral("Nerva Comm - Terminal"), 88, 16);
    Version = label(panel, QStringLiteral("Version 0.32"), 88, 40);
    Comments = label(panel, QStringLiteral("A terminal for boards that run BASIC, Forth or a boot loader."),
                     8, 80, 229, 26);
    Label1 = label(panel, QStringLiteral("Uploads are paced by the board's prompt or by CTS."), 8, 120, 217, 26);
    // Starting from the label's own font keeps the design font; only the weight changes.
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 183, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    // Without a screen the position is left alone. An available area of 1920 by 1080 at 0,0 has
    // its centre at 959,539; less the box's 148,106, that puts it at 811,433.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::OKButtonClick() { hide(); }
