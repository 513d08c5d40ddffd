#pragma once
// The binary upload's pacing: a file sent unchanged, each byte only while the board asserts
// CTS. CTS is read before every byte; the bytes read while it stays on go to the port a run at
// a time, and the progress and the window's messages (Cancel) are served every few
// milliseconds rather than after every byte.

#include "upload_host.h"

class QIODevice;

namespace upload {

// Sends what `file` holds from its position to its end; throws std::runtime_error with the
// file's own words when a read fails. Ends early on Cancel, the window closing or the port's
// device gone.
UploadEnd sendGatedByCts(UploadHost &host, QIODevice &file);

} // namespace upload
