#pragma once
// Where the program keeps its settings, as the writers of the file need to know it.

#include <QString>

namespace nerva {

struct SettingsFile {
    QString path;
    // The folder is made when the file is first written: the user's configuration folder
    // may not be there yet. Elsewhere a missing folder is a failed write.
    bool makeFolder = false;
};

// The file beside the executable in `programFolder` when the settings can be written there
// (the folder takes a new file, or the file is there and may be written), so that a portable
// copy keeps its settings with it; otherwise $XDG_CONFIG_HOME/nervaterm/nerva-com-33.ini (by
// default ~/.config), whose folder is made on the first write. Both are tried for real, with
// the permissions of the calling thread.
SettingsFile settingsFileFor(const QString &programFolder);

} // namespace nerva
