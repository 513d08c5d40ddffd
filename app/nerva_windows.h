#pragma once
// The program's five windows, made once at start in this order and kept until the end, and
// the settings file they share. Each window gets this table so it can reach the others'
// controls, as they reach each other's.

#include <QString>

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
    QString settingsFile; // "nerva-com-33.ini" beside the executable; tests use their own
};
