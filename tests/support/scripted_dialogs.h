#pragma once
// The dialogs seam for window tests: records every message box, and answers the file, font
// and colour dialogs from queues the test fills (an empty queue answers "cancelled").

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>

#include "user_dialogs.h"

namespace testsupport {

class ScriptedDialogs : public window::UserDialogs {
public:
    QStringList messages; // refused actions, in order
    QStringList errors;   // general error reports, in order
    QStringList fileAnswers;
    QList<QStringList> filesAnswers; // for the dialogs that choose several files
    QStringList folderAnswers;
    QList<QFont> fontAnswers;
    QList<QColor> colourAnswers;
    QList<int> filterIndexes;        // the filter position each file dialog was opened with
    QList<window::FileRequest> fileRequests; // what each file dialog asked for besides its filters
    QStringList initialPaths;        // where each file dialog opened
    int folderRequests = 0;          // how many folder dialogs were opened

    void showMessage(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
    std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) override;
    std::optional<QColor> chooseColour(QWidget *parent, const QColor &initial) override;

protected:
    QString chooseFile(QWidget *parent, const QString &filters, int &filterIndex, const QString &initialPath,
                       const window::FileRequest &request) override;
    QStringList chooseFiles(QWidget *parent, const QString &filters, int &filterIndex,
                            const QString &initialPath) override;
    QString chooseFolder(QWidget *parent, const QString &initialPath) override;
};

} // namespace testsupport
