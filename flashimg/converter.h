#pragma once
// The flashimg program as a function: arguments in, messages to `out`, exit code back.
//
//   flashimg START KIB HEXFILE BINFILE
//
// Opens the HEX file, then creates (or empties) the image file, reads every record into an
// erased 512 KiB image and writes the stretch from START up to and including the end
// address, so the file always ends in one extra 0xFF. Exit code 0 once a conversion has run
// to its end, also after a faulty record; 1 for bad arguments, files that cannot be opened,
// a HEX file that is also the output, and a failed read or write.

#include <cstdio>
#include <string>
#include <vector>

namespace flashimg {

int runConverter(const std::vector<std::string> &args, std::FILE *out);

} // namespace flashimg
