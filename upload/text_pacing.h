#pragma once
// The text upload's pacing: the per-file-type command and its wait, then the lines one by
// one, each ended by CR, after each an optional delay and an optional wait for the board's
// prompt character in what it sends back.

#include <QByteArrayList>

#include "file_type_command.h"
#include "upload_host.h"

namespace upload {

struct TextPacing {
    int promptChar = -1;  // -1: no wait; 0 waits for ever (the text stops at its first NUL)
    int lineDelayMs = -1; // -1: none
    FileTypeCommand command;
};

// A line's wait for the prompt after which the host is told, once an upload, that it lasts.
inline constexpr int kPromptOverdueTicks = 300;

// Runs inside the caller's handler; ends early when the host is interrupted: Cancel during the
// lines, the window closing, the port's device gone.
UploadEnd sendTextLines(UploadHost &host, const TextPacing &pacing, const QByteArrayList &lines);

} // namespace upload
