#pragma once
// The loader dialog: programs a board through its boot loader from a HEX file.

#include <QDialog>

class QLineEdit;

class TfrmLoader : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoader(QWidget *parent = nullptr);

    QLineEdit *txtLoadAddress;
    QLineEdit *txtFlashSize;
    QLineEdit *txtXModemFileName;
};
