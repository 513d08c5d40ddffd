#pragma once
// What the display reads from the windows at every call: a menu mark and three of the text
// transfer options. The window fills this from its controls each time, so a change takes
// effect at the next display.

#include <functional>

namespace display {

struct DisplayOptions {
    bool showControlChars = false; // the mark of `mnuCtrl` "&Show Control Chrs"
    bool addLF = true;             // `chkAddLF`
    bool addCR = true;             // `chkAddCR`
    bool textUploadActive = false; // the window's `TextUploadActive`
    // The code of the upload's wait character: the text of `txtEolChar` through the integer
    // conversion. Asked only while textUploadActive is set, and only after the size limit and
    // the caret move, so an error it throws abandons the text with those two already done.
    std::function<int()> waitCharCode;
};

} // namespace display
