/*
 * Stands in for the user: each call logs what it was given, and each choosing call takes the front
 * answer of its own queue. Tests fill the queues before the action and read the logs after it.
 */
#include "scripted_dialogs.h"

namespace testsupport {

void ScriptedDialogs::showMessage(QWidget *, const QString &text) { messages.append(text); }

void ScriptedDialogs::showError(QWidget *, const QString &text) { errors.append(text); }

QString ScriptedDialogs::chooseFile(QWidget *, const QString &, int &filterIndex, const QString &initialPath,
                                    const window::FileRequest &request) {
    // The index is logged but left unchanged, so the caller keeps the filter it passed in.
    filterIndexes.append(filterIndex);
    initialPaths.append(initialPath);
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList ScriptedDialogs::chooseFiles(QWidget *, const QString &, int &filterIndex, const QString &initialPath) {
    // Shares these two logs with chooseFile but adds no file request, so positions in the lists
    // can differ.
    filterIndexes.append(filterIndex);
    initialPaths.append(initialPath);
    return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
}

QString ScriptedDialogs::chooseFolder(QWidget *, const QString &initialPath) {
    ++folderRequests;
    // Folder dialogs log their path here too, among those of the file dialogs.
    initialPaths.append(initialPath);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

std::optional<QFont> ScriptedDialogs::chooseFont(QWidget *, const QFont &) {
    return fontAnswers.isEmpty() ? std::nullopt : std::optional<QFont>(fontAnswers.takeFirst());
}

std::optional<QColor> ScriptedDialogs::chooseColour(QWidget *, const QColor &) {
    return colourAnswers.isEmpty() ? std::nullopt : std::optional<QColor>(colourAnswers.takeFirst());
}

} // namespace testsupport
