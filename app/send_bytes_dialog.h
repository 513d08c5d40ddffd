#pragma once
// File > "Send Bytes...": a line of bytes typed as hex pairs or as text with escapes, sent
// on Enter (or Send) through `send`. The drop-down holds the last entries sent.

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

class SendBytesDialog : public QDialog {
    Q_OBJECT
public:
    // `send` gets the entry as typed and its form; it sends and keeps it, or refuses it, and
    // says whether it was sent.
    enum class Form { HexPairs, Text };
    using Sender = std::function<bool(const QString &entry, Form form)>;
    SendBytesDialog(QWidget *parent, Sender send);

    // The drop-down's entries, newest first.
    void setHistory(const QStringList &entries);
    Form form() const;
    void setForm(Form form);

    QComboBox *cboBytes, *cboForm;
    QPushButton *btnSend;

public slots:
    void sendEntry();

private:
    Sender send_;
};
