#pragma once
// Processing the pending window messages from inside a handler, the two ways the windows
// need it:
//   processPendingMessages  handles what is waiting and returns at once;
//   waitForMessages         for wait loops: handles the next events as they come, returning
//                           after at most `boundMs`, so the loop tests its condition again
//                           without spinning a core.

namespace window {

void processPendingMessages();
void waitForMessages(int boundMs = 10);

} // namespace window
