/*
 * Builds the form that asks how a log is to be written, and turns a sessionlog::LogChoice into
 * control states and back. The constructor lays out the controls, presets them from the initial
 * choice and then ties the stamp and sent controls to the format. choice() reads the controls
 * afresh at each call, whether the dialog was accepted or not, so the caller has to look at the
 * dialog's result first.
 */
#include "log_file_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QRadioButton *option(QWidget *parent, const char *name, const QString &caption) {
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Adding the buttons to the row's layout makes the row their parent, and the group belongs to the
// row too, so all of it goes with the dialog.
QWidget *pair(QWidget *parent, QRadioButton *first, QRadioButton *second) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    auto *group = new QButtonGroup(row);
    group->addButton(first);
    group->addButton(second);
    return row;
}
} // namespace

LogFileDialog::LogFileDialog(QWidget *parent, const sessionlog::LogChoice &initial)
    : QDialog(parent), path_(initial.path) {
    setObjectName(QStringLiteral("LogFileDialog"));
    setWindowTitle(QStringLiteral("Log to File"));
    optAppend = option(this, "optAppend", QStringLiteral("&Append"));
    optOverwrite = option(this, "optOverwrite", QStringLiteral("&Overwrite"));
    optText = option(this, "optText", QStringLiteral("&Text"));
    optRaw = option(this, "optRaw", QStringLiteral("&Raw bytes"));
    cboTimestamps = new QComboBox(this);
    cboTimestamps->setObjectName(QStringLiteral("cboTimestamps"));
    // In the order of sessionlog::TimestampStyle.
    cboTimestamps->addItems({QStringLiteral("None"), QStringLiteral("Time of day"), QStringLiteral("Date and time"),
                             QStringLiteral("Seconds since the log started")});
    chkSent = new QCheckBox(QStringLiteral("Log what is &sent"), this);
    chkSent->setObjectName(QStringLiteral("chkSent"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), new QLabel(path_, this));
    form->addRow(QStringLiteral("If it exists:"), pair(this, optAppend, optOverwrite));
    form->addRow(QStringLiteral("Format:"), pair(this, optText, optRaw));
    form->addRow(QStringLiteral("Timestamps:"), cboTimestamps);
    form->addRow(QString(), chkSent);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    // Marked once each pair has its own group: made side by side, all four were one.
    (initial.append ? optAppend : optOverwrite)->setChecked(true);
    (initial.format == sessionlog::LogFormat::Text ? optText : optRaw)->setChecked(true);
    // The enum value serves directly as the list index, and choice() casts it back: a style added
    // to the enum needs its text at the same place in the list.
    cboTimestamps->setCurrentIndex(int(initial.timestamps));
    chkSent->setChecked(initial.logSent);
    // Raw keeps the received bytes alone: stamps and sent lines are for the text format.
    const auto followFormat = [this] {
        cboTimestamps->setEnabled(optText->isChecked());
        chkSent->setEnabled(optText->isChecked());
    };
    // Watching one button is enough: its group is exclusive, so picking Raw unchecks Text and
    // toggles it as well.
    connect(optText, &QRadioButton::toggled, this, followFormat);
    // The presets were made before the connection, so the first enabled state has to be set by
    // hand.
    followFormat();
}

// Disabled controls keep their values, so a Raw choice can still carry a timestamp style and
// logSent.
sessionlog::LogChoice LogFileDialog::choice() const {
    sessionlog::LogChoice chosen;
    chosen.path = path_;
    chosen.append = optAppend->isChecked();
    chosen.format = optText->isChecked() ? sessionlog::LogFormat::Text : sessionlog::LogFormat::Raw;
    chosen.timestamps = sessionlog::TimestampStyle(cboTimestamps->currentIndex());
    chosen.logSent = chkSent->isChecked();
    return chosen;
}
