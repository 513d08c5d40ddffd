#pragma once
// The program's five windows, made once at start in this order and kept until the end, the
// settings file they share and the line the command line chose. Each window gets this table
// so it can reach the others' controls, as they reach each other's.

#include "settings_file.h"
#include "start_line.h"

class TfrmTerm;
class TfrmTransfer;
class TAboutBox;
class TfrmXModem;
class TfrmLoader;

struct NervaWindows {
    TfrmTerm *frmTerm = nullptr;
    TfrmTransfer *frmTransfer = nullptr;
    TAboutBox *AboutBox = nullptr;
    TfrmXModem *frmXModem = nullptr;
    TfrmLoader *frmLoader = nullptr;
    settings::SettingsFile settingsFile; // where the program keeps it (settings_file.h); tests use their own
    StartLine startLine;
};
