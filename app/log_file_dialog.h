#pragma once
// How to log into the file just chosen: append or overwrite, the format, the stamps and
// whether what is sent goes in too. Preset with the last choice.

#include <QDialog>

#include "session_log.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

class LogFileDialog : public QDialog {
    Q_OBJECT
public:
    LogFileDialog(QWidget *parent, const sessionlog::LogChoice &initial);

    // The choice as the controls give it, for the file of the initial choice.
    sessionlog::LogChoice choice() const;

    QRadioButton *optAppend, *optOverwrite, *optText, *optRaw;
    QComboBox *cboTimestamps;
    QCheckBox *chkSent;

private:
    QString path_;
};
