/*
 * Builds the main window's controls in code: menu, two tool bars, terminal text area, bottom strip
 * and status bar. buildLayout is the entry and runs the other build methods, which store what they
 * make in the window's members, so those members cannot be used before it has run. setUpDisplay
 * depends on it too, since it takes the text area and its opening text as the display's starting
 * point. Nothing is connected to a handler here. The small helper functions give controls of one
 * kind the same settings, and each named control carries its member's name as object name.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "nerva_com.h"
#include "port_box.h"
#include "design_font.h"
#include "terminal_view.h"
#include "tool_icons.h"

namespace {
// The bar can be neither dragged nor floated, so the rows stay as buildLayout arranges them.
QToolBar *toolBar(QMainWindow *window, const QString &name) {
    auto *bar = new QToolBar(name, window);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setFixedHeight(29);
    bar->setIconSize(QSize(16, 16));
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

// The bar takes the button over, and buttons appear from left to right in the order of the calls.
// Auto-raise keeps a button flat until the mouse is over it.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &hint, ToolPicture picture) {
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(toolIcon(picture));
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// Returns the action because that is what a tool bar gives for a separator. The width belongs to
// the widget the bar made for it, which is looked up and may be null, hence the check.
QAction *separator(QToolBar *bar) {
    QAction *gap = bar->addSeparator();
    if (QWidget *w = bar->widgetForAction(gap))
        w->setFixedWidth(8);
    return gap;
}

QComboBox *lineBox(QToolBar *bar, const char *name) {
    auto *box = new QComboBox(bar);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // The user can type a value that is not listed, and pressing Enter does not add it to the
    // list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFixedWidth(74);
    bar->addWidget(box);
    return box;
}

// The port box's edit. A name too long for the box shows a short form of itself while the
// box is not being edited (shownPortName); the whole name is in the box's tooltip.
class PortNameEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Only the painting is shortened: text() keeps the whole name, so code reading the box never
    // gets the short form.
    void paintEvent(QPaintEvent *event) override {
        QStyleOptionFrame option;
        initStyleOption(&option);
        constexpr int kTextMargin = 2; // what QLineEdit leaves on either side of its text
        // The room left for text once the frame, the text margins and the inner margin are gone:
        // with no text margins, a contents area 50 pixels wide leaves 46.
        const QRect area = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins())
                               .adjusted(kTextMargin, 0, -kTextMargin, 0);
        // With the focus, the cursor and selection must match the real text, so the normal
        // painting is used; likewise when the name fits.
        if (hasFocus() || fontMetrics().horizontalAdvance(text()) <= area.width()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter painter(this);
        // QLineEdit's own painting is skipped on this path, so the panel has to be drawn here, and
        // before the text that goes on top of it.
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownPortName(text(), fontMetrics(), area.width()));
    }
};

// Qt flips a checkable action's mark itself on a click. Handlers such as Echo1Click flip it as
// well, so connecting one plainly to the triggered signal would undo the click.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption, bool checkItem = false) {
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(checkItem);
    return item;
}
} // namespace

void TfrmTerm::buildLayout() {
    setWindowTitle(QStringLiteral("Nerva-Com"));
    setWindowIcon(programIcon());
    // Set before the children are made; they inherit it unless given a font of their own, as the
    // text area is below.
    setFont(window::designFont());
    move(550, 469);
    resize(574, 446);

    buildMenu();
    buildToolBar1();
    // Starts a second row; without it the two bars would share one where the width allows.
    addToolBarBreak();
    buildToolBar2();

    auto *centre = new QWidget(this);
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    mmoTerm = new TerminalView(centre);
    mmoTerm->setObjectName(QStringLiteral("mmoTerm"));
    mmoTerm->setUndoRedoEnabled(false); // undo records would cost time and memory on a fast line
    mmoTerm->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With both bars always there, the visible area does not shrink when text outgrows it. The
    // ANSI mode takes its rows and columns from this view through AnsiScreen::screenSize.
    mmoTerm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoTerm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont terminalFont(QStringLiteral("Fixedsys"), 9);
    // If the system lacks the named face, the hint and the fixed pitch steer Qt to a monospaced
    // substitute, which keeps columns aligned.
    terminalFont.setStyleHint(QFont::TypeWriter);
    terminalFont.setFixedPitch(true);
    mmoTerm->setStoredFont(terminalFont);
    // Yellow on dark blue to begin with. These are the same palette roles that
    // setTerminalBackground and setTerminalFontColour change, so a later choice replaces them.
    QPalette colours = mmoTerm->palette();
    colours.setColor(QPalette::Base, QColor(0, 0, 128));
    colours.setColor(QPalette::Text, QColor(255, 255, 0));
    mmoTerm->setPalette(colours);
    // Ended by a line end: the board's first output starts a line of its own.
    mmoTerm->setPlainText(QStringLiteral("Version 0.32\nNOTE text transfer does not use CTS but\nBinary transfer does.\n"));
    // The stretch of 1 gives the text area all spare height; the strip below it has a fixed one.
    column->addWidget(mmoTerm, 1);

    // Has to come before the next line, which puts the pnlBot made here into the column and so
    // moves it from the window to the central widget.
    buildBottom();
    column->addWidget(pnlBot);
    setCentralWidget(centre);

    staBar1Panel0 = new QLabel(this);
    staBar1Panel1 = new QLabel(this);
    statusBar()->setObjectName(QStringLiteral("staBar1"));
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(staBar1Panel0);
    statusBar()->addWidget(staBar1Panel1);
}

// The calls give the order on the bar, separators included, so moving a line moves its button.
void TfrmTerm::buildToolBar1() {
    ToolBar1 = toolBar(this, QStringLiteral("ToolBar1"));
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", QStringLiteral("Select and send text"), ToolPicture::SendText);
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", QStringLiteral("send text again"), ToolPicture::ResendText);
    ToolButton3 = toolButton(ToolBar1, "ToolButton3", QStringLiteral("show text settings"), ToolPicture::TextSettings);
    ToolButton4 = toolButton(ToolBar1, "ToolButton4", QStringLiteral("Reset (#DTR)"), ToolPicture::Reset);
    ToolButton5 = separator(ToolBar1);
    ToolButton6 = toolButton(ToolBar1, "ToolButton6", QStringLiteral("XModem Transfer"), ToolPicture::XModem);
    ToolButton7 = separator(ToolBar1);
    ToolButton8 = toolButton(ToolBar1, "ToolButton8", QStringLiteral("Send binary file"), ToolPicture::SendBinary);
    ToolButton9 = toolButton(ToolBar1, "ToolButton9", QStringLiteral("Re-send binary file, name is on status bar"),
                             ToolPicture::ResendBinary);
    ToolButton10 = separator(ToolBar1);
    ToolButton11 = toolButton(ToolBar1, "ToolButton11", QStringLiteral("Send hex file as binary using Boot Loader 1.1"),
                              ToolPicture::SendHex);
    ToolButton12 = toolButton(ToolBar1, "ToolButton12", QStringLiteral("Resend hex file as binary"),
                              ToolPicture::ResendHex);
}

void TfrmTerm::buildToolBar2() {
    ToolBar2 = toolBar(this, QStringLiteral("ToolBar2"));
    spdConnect = new QToolButton(ToolBar2);
    spdConnect->setObjectName(QStringLiteral("spdConnect"));
    spdConnect->setToolTip(QStringLiteral("Connect to selected com port"));
    // The button stays down while checked, and a click has already flipped it when its clicked
    // signal arrives.
    spdConnect->setCheckable(true);
    spdConnect->setIcon(connectGlyph());
    spdConnect->setFixedSize(23, 22);
    ToolBar2->addWidget(spdConnect);
    cboPort = lineBox(ToolBar2, "cboPort");
    // Replaces the edit that lineBox's setEditable made, which the box then deletes. It comes
    // before setUpPortBox because anything attached to the old edit would be lost with it.
    cboPort->setLineEdit(new PortNameEdit(cboPort));
    setUpPortBox(cboPort);
    // This box and the two after it get no items here.
    cboBaudRate = lineBox(ToolBar2, "cboBaudRate");
    cboStopBits = lineBox(ToolBar2, "cboStopBits");
    cboStopBits->setToolTip(QStringLiteral("Stop bits"));
    cboDataBits = lineBox(ToolBar2, "cboDataBits");
    cboDataBits->setToolTip(QStringLiteral("Data bits"));
}

// Access letters differ within the File menu, so the marked letter is not always the first: Send
// Bytes uses Y because S and B are taken. On the menu bar, Serial uses E because Settings has S.
void TfrmTerm::buildMenu() {
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    SendText1 = menuItem(File1, "SendText1", QStringLiteral("&Send Text"));
    ResendText1 = menuItem(File1, "ResendText1", QStringLiteral("&Re-send Text"));
    CancelSend1 = menuItem(File1, "CancelSend1", QStringLiteral("&Cancel Send"));
    Clearscreen1 = menuItem(File1, "Clearscreen1", QStringLiteral("C&lear screen"));
    Sendx = menuItem(File1, "Sendx", QStringLiteral("&Xmodem"));
    SendBinary1 = menuItem(File1, "SendBinary1", QStringLiteral("Send &Binary"));
    LogToFile1 = menuItem(File1, "LogToFile1", QStringLiteral("Lo&g to File..."), true);
    SendBytes1 = menuItem(File1, "SendBytes1", QStringLiteral("Send B&ytes..."));

    Settings1 = menuBar()->addMenu(QStringLiteral("&Settings"));
    exttransfer1 = menuItem(Settings1, "exttransfer1", QStringLiteral("&Text transfer"));
    Font1 = menuItem(Settings1, "Font1", QStringLiteral("&Font"));
    Background1 = menuItem(Settings1, "Background1", QStringLiteral("&Background"));
    Echo1 = menuItem(Settings1, "Echo1", QStringLiteral("&Echo"), true);
    RefreshPorts1 = menuItem(Settings1, "RefreshPorts1", QStringLiteral("&Refresh Ports"));
    mnuCtrl = menuItem(Settings1, "mnuCtrl", QStringLiteral("&Show Control Chrs"), true);
    mnuAnsi = menuItem(Settings1, "mnuAnsi", QStringLiteral("ANSI Terminal"), true);
    BinaryConvertParams1 = menuItem(Settings1, "BinaryConvertParams1", QStringLiteral("Nerva700 Send"));
    mnuTimestamps = menuItem(Settings1, "mnuTimestamps", QStringLiteral("Show &Timestamps"), true);
    mnuHex = menuItem(Settings1, "mnuHex", QStringLiteral("Show as &Hex"), true);

    Serial1 = menuBar()->addMenu(QStringLiteral("S&erial"));
    Reset1 = menuItem(Serial1, "Reset1", QStringLiteral("&Reset"));
    DTRlow1 = menuItem(Serial1, "DTRlow1", QStringLiteral("&DTR low"), true);
    HWFlow1 = menuItem(Serial1, "HWFlow1", QStringLiteral("&CTS Flow Control"), true);
    Reconnect1 = menuItem(Serial1, "Reconnect1", QStringLiteral("Re&open Lost Port"), true);
    // The one check item that starts out marked.
    Reconnect1->setChecked(true);

    // An action placed directly on the menu bar: it acts on the click, with no menu dropping down.
    // menuItem only serves menus, so the object name is set by hand.
    About1 = menuBar()->addAction(QStringLiteral("&About"));
    About1->setObjectName(QStringLiteral("About1"));
}

// The button and the progress bar are in no layout, so the strip does not place them: they stay at
// its top left corner until they are moved. Their heights of 18 and 17 fit the strip's 19.
void TfrmTerm::buildBottom() {
    pnlBot = new QWidget(this);
    pnlBot->setObjectName(QStringLiteral("pnlBot"));
    pnlBot->setFixedHeight(19);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlBot);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(75, 18);
    // Hidden explicitly, since a child not hidden would appear together with the window.
    btnCancel->hide();
    ProgressBar1 = new QProgressBar(pnlBot);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedSize(104, 17);
    // Values are whole percent; setValue ignores anything outside 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}
