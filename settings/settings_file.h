#pragma once
// Where the program keeps its settings, as the writers of the file need to know it.

#include <QString>

namespace settings {

struct SettingsFile {
    QString path;
    // The folder is made when the file is first written: the user's configuration folder
    // may not be there yet. Elsewhere a missing folder is a failed write.
    bool makeFolder = false;
};

// The file beside the executable in `programFolder` where a copy of the program keeps its
// settings with it: the file is there already (a portable copy), or the folder is the build's
// (it holds the file NERVATERM_BUILD_FOLDER_MARKER, which the build puts beside nervaterm and
// no install carries); and only while the settings can be written there (the folder takes a
// new file, or the file may be written). Otherwise, an installed copy above all,
// $XDG_CONFIG_HOME/nervaterm/nerva-com-33.ini (by default ~/.config), whose folder is made on
// the first write. What can be written is tried for real, with the permissions of the calling
// thread.
SettingsFile settingsFileFor(const QString &programFolder);

} // namespace settings
