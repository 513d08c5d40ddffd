#include "send_bytes_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

SendBytesDialog::SendBytesDialog(QWidget *parent, Sender send) : QDialog(parent), send_(std::move(send)) {
    setObjectName(QStringLiteral("SendBytesDialog"));
    setWindowTitle(QStringLiteral("Send Bytes"));
    cboForm = new QComboBox(this);
    cboForm->setObjectName(QStringLiteral("cboForm"));
    cboForm->addItems({QStringLiteral("Hex"), QStringLiteral("Text")}); // in the order of Form
    cboBytes = new QComboBox(this);
    cboBytes->setObjectName(QStringLiteral("cboBytes"));
    cboBytes->setEditable(true);
    cboBytes->setInsertPolicy(QComboBox::NoInsert); // the list is the sent entries only
    cboBytes->setMinimumWidth(320);
    // Any length is taken, so that an entry longer than the port's output queue is refused
    // whole with its reason rather than cut by the line.
    cboBytes->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    cboBytes->lineEdit()->setPlaceholderText(QStringLiteral("2F 3F 21 0D 0A   or   AT\\r\\n"));
    btnSend = new QPushButton(QStringLiteral("&Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setDefault(true); // Enter in the line sends
    auto *row = new QHBoxLayout(this);
    row->addWidget(cboForm);
    row->addWidget(cboBytes, 1);
    row->addWidget(btnSend);
    connect(btnSend, &QPushButton::clicked, this, &SendBytesDialog::sendEntry);
}

void SendBytesDialog::setHistory(const QStringList &entries) {
    const QString typed = cboBytes->currentText();
    cboBytes->clear();
    cboBytes->addItems(entries);
    cboBytes->setEditText(typed);
}

SendBytesDialog::Form SendBytesDialog::form() const { return Form(cboForm->currentIndex()); }

void SendBytesDialog::setForm(Form form) { cboForm->setCurrentIndex(int(form)); }

void SendBytesDialog::sendEntry() {
    if (send_(cboBytes->currentText(), form()))
        cboBytes->setEditText(QString());
}
