#pragma once
// Every message box and every file, font and colour dialog of the program goes through one
// `UserDialogs` object, handed to each window when it is made. The program uses the Qt
// dialogs; tests hand in a scripted one that records what was shown and gives set answers.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace window {

// What a file dialog asks for besides its filters.
struct FileRequest {
    QString defaultExtension; // added to a typed name that has none ("bin")
    bool mustExist = true;    // false: a name that does not exist yet may be given (a file to create)
    bool operator==(const FileRequest &) const = default;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A refused user action ("Select a port first"): the text alone, under the program's title.
    virtual void showMessage(QWidget *parent, const QString &text) = 0;
    // The general error report: the program's title, an error icon and the text.
    virtual void showError(QWidget *parent, const QString &text) = 0;
    // The chosen file, or an empty text when the user cancelled. `filters` lists names and
    // patterns separated by "|" ("All Files|*.*|Hex|*.hex"); `filterIndex` is the 1-based
    // number of the selected filter, read and updated.
    QString openFileName(QWidget *parent, const QString &filters, int &filterIndex, const QString &initialPath,
                         const FileRequest &request = {}) {
        return chooseFile(parent, filters, filterIndex, initialPath, request);
    }
    // Existing files, several at once, in the order chosen; none when the user cancelled.
    QStringList openFileNames(QWidget *parent, const QString &filters, int &filterIndex, const QString &initialPath) {
        return chooseFiles(parent, filters, filterIndex, initialPath);
    }
    // An existing folder, or an empty text when the user cancelled.
    QString folderName(QWidget *parent, const QString &initialPath) { return chooseFolder(parent, initialPath); }
    virtual std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) = 0;
    virtual std::optional<QColor> chooseColour(QWidget *parent, const QColor &initial) = 0;

protected:
    virtual QString chooseFile(QWidget *parent, const QString &filters, int &filterIndex,
                               const QString &initialPath, const FileRequest &request) = 0;
    virtual QStringList chooseFiles(QWidget *parent, const QString &filters, int &filterIndex,
                                    const QString &initialPath) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &initialPath) = 0;
};

// The real dialogs. A message box comes up over the window the user is working in, whichever
// window raised it.
class QtUserDialogs : public UserDialogs {
public:
    void showMessage(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
    std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) override;
    std::optional<QColor> chooseColour(QWidget *parent, const QColor &initial) override;

protected:
    QString chooseFile(QWidget *parent, const QString &filters, int &filterIndex, const QString &initialPath,
                       const FileRequest &request) override;
    QStringList chooseFiles(QWidget *parent, const QString &filters, int &filterIndex,
                            const QString &initialPath) override;
    QString chooseFolder(QWidget *parent, const QString &initialPath) override;
};

// The title every message box carries.
QString programTitle();

} // namespace window
