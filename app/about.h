#pragma once
// The About box: the program's name, version and two notices, shown without being modal and
// hidden again by OK.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Comments;
    QLabel *Label1;
    QPushButton *OKButton;

public slots:
    void OKButtonClick();
};
