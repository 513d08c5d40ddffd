/*
 * Builds the transfer dialog from controls at fixed positions, fills them from the settings file
 * and writes them back on Ok. One table pairs each stored key with its control and default, and
 * both loading and saving walk it, so the two stay in step. The box that activates the transfer
 * options is handled apart from the table, because its state also enables or greys the row edits.
 * The constructor creates the controls first, then connects the handlers, and loads the settings
 * last, since loading touches nearly every input control.
 */
#include "text_transfer_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <variant>

#include "design_font.h"
#include "ini_file.h"
#include "placed_controls.h"

namespace {
// The parent deletes the frame, so callers keep a plain pointer.
QFrame *panel(QWidget *parent, int x, int y, int w, int h) {
    auto *p = new QFrame(parent);
    p->setGeometry(x, y, w, h);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return p;
}
} // namespace

// The control pointers have no initial values in the class, so nothing that reads them, such as
// getSettings() or transferRows(), may run before the creation code below has finished.
TfrmTransfer::TfrmTransfer(NervaWindows &windows, window::UserDialogs &dialogs)
    : windows_(windows), guard_(dialogs, this) {
    setWindowTitle(QStringLiteral("Text Transfer Settings"));
    setFont(window::designFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // No layout manages the controls; their coordinates assume exactly this size.
    setFixedSize(299, 438);

    // Created in tab order within each parent.
    GroupBox1 = new QGroupBox(QStringLiteral("End of line action"), this);
    GroupBox1->setGeometry(9, 2, 281, 143);
    chkEolChar = window::placedCheckBox(GroupBox1, QStringLiteral("End of line wait for Character"), 16, 24, 169, 17);
    txtEolChar = window::placedEdit(GroupBox1, 192, 24, 57, 21);
    chkEolDel = window::placedCheckBox(GroupBox1, QStringLiteral("End of line wait delay ms"), 16, 112, 161, 17);
    txtEolDel = window::placedEdit(GroupBox1, 192, 112, 57, 21);
    txtEOPstr = window::placedEdit(GroupBox1, 192, 83, 57, 21);
    chkEOPstr = window::placedCheckBox(GroupBox1, QStringLiteral("Loading end string"), 16, 83, 161, 17);

    GroupBox2 = new QGroupBox(QStringLiteral("Text transfer automation"), this);
    GroupBox2->setGeometry(9, 235, 281, 164);
    Label1 = window::placedLabel(GroupBox2, QStringLiteral("For this file"), 8, 36);
    Label2 = window::placedLabel(GroupBox2, QStringLiteral("Send"), 88, 36);
    Label3 = window::placedLabel(GroupBox2, QStringLiteral("Then wait for ms"), 168, 36);
    txtFile1 = window::placedEdit(GroupBox2, 8, 57, 57, 21);
    txtSend1 = window::placedEdit(GroupBox2, 80, 57, 57, 21);
    txtWait1 = window::placedEdit(GroupBox2, 168, 57, 57, 21);
    txtFile2 = window::placedEdit(GroupBox2, 8, 83, 57, 21);
    txtSend2 = window::placedEdit(GroupBox2, 80, 84, 57, 21);
    txtWait2 = window::placedEdit(GroupBox2, 168, 82, 57, 21);
    txtFile3 = window::placedEdit(GroupBox2, 8, 110, 57, 21);
    txtSend3 = window::placedEdit(GroupBox2, 80, 111, 57, 21);
    txtWait3 = window::placedEdit(GroupBox2, 168, 109, 57, 21);
    // Send4 is created before File4, so in the last row Tab reaches the command edit before the
    // pattern edit, unlike in the three rows above.
    txtSend4 = window::placedEdit(GroupBox2, 80, 135, 57, 21);
    txtFile4 = window::placedEdit(GroupBox2, 8, 134, 57, 21);
    txtWait4 = window::placedEdit(GroupBox2, 168, 133, 57, 21);
    chkXferOpt = window::placedCheckBox(GroupBox2, QStringLiteral("Activate transfer options"), 8, 16, 153, 17);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setGeometry(120, 403, 75, 28);
    // This edit and the check box after it lie within the area of GroupBox1 but are children of
    // the dialog. As later siblings they are stacked above the group box; created before it, they
    // would be covered by it.
    txtOnErrCH = window::placedEdit(this, 200, 56, 57, 21);
    chkOnError = window::placedCheckBox(this, QStringLiteral("On error Character"), 24, 56, 161, 17);
    // Disabled only for the user: setChecked() still works on it, so its stored state is loaded
    // and written back unchanged.
    chkOnError->setEnabled(false);

    Panel1 = panel(this, 8, 152, 281, 25);
    chkAddCR = window::placedCheckBox(Panel1, QStringLiteral("Add CR"), 17, 4, 72, 15);
    chkAddLF = window::placedCheckBox(Panel1, QStringLiteral("Add LF"), 96, 5, 73, 15);
    chkLoadingEcho = window::placedCheckBox(Panel1, QStringLiteral("Loading Echo"), 168, 5, 97, 15);

    Panel2 = panel(this, 8, 184, 281, 49);
    Label4 = window::placedLabel(Panel2, QStringLiteral("Transfer Default Path"), 9, 4);
    txtTransfer = window::placedEdit(Panel2, 8, 20, 265, 21);
    txtTransfer->setToolTip(QStringLiteral("This path is added to the put filename transfer"));

    // The group boxes come first in the dialog's tab order, then Ok and the controls after it.
    QWidget::setTabOrder(chkXferOpt, btnOk);

    guard_.connect(btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
    // clicked is emitted for the user's clicks but not by setChecked(), so code that changes the
    // box must call chkXferOptClick() itself, as getSettings() does.
    guard_.connect(chkXferOpt, &QCheckBox::clicked, [this] { chkXferOptClick(); });
    getSettings(); // FormCreate
}

namespace {
// The keys of the Transfer section, in their order, with their controls and defaults.
struct CheckKey {
    // Name of the entry in the settings file; changing it makes values already stored under the
    // old name unreadable.
    const char *key;
    // A pointer to member, so the constant table can name a control without a dialog; it is
    // resolved with this->* when the table is walked.
    QCheckBox *TfrmTransfer::*control;
    bool byDefault;
};
// The same for a line edit. Numbers such as the waits are kept as text too, and nothing here
// checks that they are numeric.
struct TextKey {
    const char *key;
    QLineEdit *TfrmTransfer::*control;
    const char *byDefault;
};
using Key = std::variant<CheckKey, TextKey>;

// The size must equal the number of entries. Too many entries do not compile, but a size left too
// large fills the rest with CheckKey values whose key and control are null, which the loops would
// then use. ActiveXfer is not listed because it needs the extra step in getSettings().
const std::array<Key, 24> kTransferKeys{{
    CheckKey{"chEolChar", &TfrmTransfer::chkEolChar, true},
    TextKey{"EolChar", &TfrmTransfer::txtEolChar, "6"},
    CheckKey{"chOnError", &TfrmTransfer::chkOnError, true},
    TextKey{"OnErrorCh", &TfrmTransfer::txtOnErrCH, "5"},
    CheckKey{"EOPstrCH", &TfrmTransfer::chkEOPstr, true},
    TextKey{"EOPstr", &TfrmTransfer::txtEOPstr, ";ss"},
    CheckKey{"chEolDel", &TfrmTransfer::chkEolDel, false},
    CheckKey{"chAddCR", &TfrmTransfer::chkAddCR, true},
    CheckKey{"chAddLF", &TfrmTransfer::chkAddLF, true},
    CheckKey{"chLoadingEcho", &TfrmTransfer::chkLoadingEcho, false},
    TextKey{"FilePath", &TfrmTransfer::txtTransfer, ""},
    TextKey{"EolDel", &TfrmTransfer::txtEolDel, "100"},
    TextKey{"File1", &TfrmTransfer::txtFile1, "*.tcb"},
    TextKey{"File2", &TfrmTransfer::txtFile2, "*.hex"},
    TextKey{"File3", &TfrmTransfer::txtFile3, "*.flb"},
    TextKey{"File4", &TfrmTransfer::txtFile4, "*.fth"},
    TextKey{"Send1", &TfrmTransfer::txtSend1, "loadb"},
    TextKey{"Send2", &TfrmTransfer::txtSend2, "loadh"},
    TextKey{"Send3", &TfrmTransfer::txtSend3, "loadf"},
    TextKey{"Send4", &TfrmTransfer::txtSend4, "loadf"},
    TextKey{"Wait1", &TfrmTransfer::txtWait1, "500"},
    TextKey{"Wait2", &TfrmTransfer::txtWait2, "500"},
    TextKey{"Wait3", &TfrmTransfer::txtWait3, "100"},
    TextKey{"Wait4", &TfrmTransfer::txtWait4, "100"},
}};
} // namespace

// Overwrites whatever the controls hold, including edits not yet saved. A key absent from the file
// takes the default given in the table.
void TfrmTransfer::getSettings() {
    // Brings the row edits in line with the box as it is now. The end of this function does so
    // only when the stored state differs: with the box unticked and ActiveXfer stored as false,
    // this call alone greys the edits.
    chkXferOptClick();
    const settings::IniFile ini(windows_.settingsFile);
    for (const Key &key : kTransferKeys) {
        if (const auto *check = std::get_if<CheckKey>(&key))
            (this->*check->control)->setChecked(ini.readBool("Transfer", check->key, check->byDefault));
        else if (const auto *text = std::get_if<TextKey>(&key))
            (this->*text->control)->setText(QString::fromLocal8Bit(ini.readString("Transfer", text->key, text->byDefault)));
    }
    // As a click on the box would: the row edits follow when the state changes.
    const bool active = ini.readBool("Transfer", "ActiveXfer", true);
    // For example, an unticked box and no stored ActiveXfer give active = true: the box is ticked
    // and the twelve edits are enabled.
    if (active != chkXferOpt->isChecked()) {
        chkXferOpt->setChecked(active);
        chkXferOptClick();
    }
}

// Text goes out in the local 8-bit encoding, matching fromLocal8Bit() in getSettings(); characters
// that encoding lacks do not survive the round trip.
void TfrmTransfer::WriteSettings() {
    settings::IniFile ini(windows_.settingsFile);
    for (const Key &key : kTransferKeys) {
        if (const auto *check = std::get_if<CheckKey>(&key))
            ini.writeBool("Transfer", check->key, (this->*check->control)->isChecked());
        else if (const auto *text = std::get_if<TextKey>(&key))
            ini.writeString("Transfer", text->key, (this->*text->control)->text().toLocal8Bit());
    }
    ini.writeBool("Transfer", "ActiveXfer", chkXferOpt->isChecked());
}

// The only handler here that saves. Closing the dialog by its title bar skips this, so edits then
// stay in the controls without being written.
void TfrmTransfer::btnOkClick() {
    WriteSettings();
    hide();
}

// Rows are in the order 1 to 4. The pointers still belong to the dialog, so reading through them
// gives the text at that moment.
std::array<TfrmTransfer::TransferRow, 4> TfrmTransfer::transferRows() const {
    return {{{txtFile1, txtSend1, txtWait1},
             {txtFile2, txtSend2, txtWait2},
             {txtFile3, txtSend3, txtWait3},
             {txtFile4, txtSend4, txtWait4}}};
}

// Reads the state of the box rather than toggling anything, so it can be called at any time once
// the controls exist, and repeated calls change nothing.
void TfrmTransfer::chkXferOptClick() {
    for (const TransferRow &row : transferRows())
        for (QLineEdit *e : {row.file, row.send, row.wait})
            e->setEnabled(chkXferOpt->isChecked());
}
