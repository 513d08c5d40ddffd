#include "loader.h"

#include <QLineEdit>

namespace {
QLineEdit *edit(QWidget *parent, const QString &text, int x, int y, int w, int h) {
    auto *e = new QLineEdit(text, parent);
    e->setGeometry(x, y, w, h);
    return e;
}
} // namespace

TfrmLoader::TfrmLoader(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Loader"));
    resize(349, 213);
    txtLoadAddress = edit(this, QStringLiteral("1d008000"), 8, 88, 73, 21);
    txtFlashSize = edit(this, QStringLiteral("512"), 96, 88, 73, 21);
    txtXModemFileName = edit(this, QStringLiteral("hex file"), 8, 43, 321, 21);
}
