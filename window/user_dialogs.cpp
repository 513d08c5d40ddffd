#include "user_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QMessageBox>

namespace window {

QString programTitle() { return QStringLiteral("nervaterm"); }

namespace {
// A box owned by the main window would raise the main window over the dialog in use (a report
// of the port while an XModem transfer runs) and hand the focus back to it when answered.
QWidget *boxOwner(QWidget *parent) {
    QWidget *active = QApplication::activeWindow();
    return active ? active : parent;
}

// A window manager shortens a title that its title bar cannot hold, and a box is only as wide
// as its text and button need. Beside the title, the bar holds the window's icon and three
// buttons: about eight lines of the title's height.
void makeRoomForTitle(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    constexpr int kTitleBarLines = 8;
    const int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarLines * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void showBox(QMessageBox::Icon icon, QWidget *parent, const QString &text) {
    QMessageBox box(icon, programTitle(), text, QMessageBox::Ok, boxOwner(parent));
    makeRoomForTitle(box);
    box.exec();
}
} // namespace

void QtUserDialogs::showMessage(QWidget *parent, const QString &text) { showBox(QMessageBox::NoIcon, parent, text); }

void QtUserDialogs::showError(QWidget *parent, const QString &text) { showBox(QMessageBox::Critical, parent, text); }

namespace {
// A file dialog with the filters: "Name|pattern|Name|pattern" becomes Qt's "Name (pattern)"
// list, "*.*" meaning every file, and `filterIndex` (1-based) selects one.
class FilteredFileDialog {
public:
    FilteredFileDialog(QWidget *parent, const QString &filters, int filterIndex, const QString &initialPath)
        : dialog(parent, QString(), initialPath) {
        const QStringList parts = filters.split(QLatin1Char('|'));
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            const QString pattern = parts.at(i + 1) == QLatin1String("*.*") ? QStringLiteral("*") : parts.at(i + 1);
            names_.append(parts.at(i) + QStringLiteral(" (") + pattern + QLatin1Char(')'));
        }
        dialog.setNameFilters(names_);
        // An open dialog: one for a file to create never asks to overwrite.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (filterIndex >= 1 && filterIndex <= names_.size())
            dialog.selectNameFilter(names_.at(filterIndex - 1));
    }

    // The chosen files, the filter chosen with them put into `filterIndex`; none when cancelled.
    QStringList run(int &filterIndex) {
        if (dialog.exec() != QDialog::Accepted)
            return {};
        filterIndex = int(names_.indexOf(dialog.selectedNameFilter())) + 1;
        return dialog.selectedFiles();
    }

    QFileDialog dialog;

private:
    QStringList names_;
};
} // namespace

QString QtUserDialogs::chooseFile(QWidget *parent, const QString &filters, int &filterIndex, const QString &initialPath,
                                  const FileRequest &request) {
    FilteredFileDialog chooser(parent, filters, filterIndex, initialPath);
    chooser.dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    chooser.dialog.setDefaultSuffix(request.defaultExtension);
    const QStringList files = chooser.run(filterIndex);
    return files.isEmpty() ? QString() : files.first();
}

QStringList QtUserDialogs::chooseFiles(QWidget *parent, const QString &filters, int &filterIndex,
                                       const QString &initialPath) {
    FilteredFileDialog chooser(parent, filters, filterIndex, initialPath);
    chooser.dialog.setFileMode(QFileDialog::ExistingFiles);
    return chooser.run(filterIndex);
}

QString QtUserDialogs::chooseFolder(QWidget *parent, const QString &initialPath) {
    QFileDialog dialog(parent, QString(), initialPath);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

std::optional<QFont> QtUserDialogs::chooseFont(QWidget *parent, const QFont &initial) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> QtUserDialogs::chooseColour(QWidget *parent, const QColor &initial) {
    const QColor colour = QColorDialog::getColor(initial, parent);
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

} // namespace window
