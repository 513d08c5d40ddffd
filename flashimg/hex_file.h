#pragma once
// Opens the HEX file, refusing what cannot be read through to an end.
//
// A regular file or a pipe is read; a folder (EISDIR), a device such as /dev/zero that would
// never end or a terminal that would wait for typing (ENOTSUP), or a socket is refused. The
// kind is tested on the name before opening, so that no device is ever opened, and again on
// the opened file, so that what is read is what was tested.

#include <cstdio>
#include <string>

namespace flashimg {

// The opened file, or null with the errno of the refusal in `error`.
std::FILE *openHexFile(const std::string &path, int &error);

} // namespace flashimg
