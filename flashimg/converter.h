#pragma once
// The flashimg program as a function: arguments in, messages to `out`, exit code back.
//
//   flashimg START KIB HEXFILE BINFILE
//
// Opens the HEX file and prepares the image file, reads every record into an erased 512 KiB
// image and writes the stretch from START up to and including the end address, so the file
// always ends in one extra 0xFF. The image file is replaced only once the new image is
// written whole (see image_file.h); a run that fails leaves it as it was.

#include <cstdio>
#include <string>
#include <vector>

namespace flashimg {

enum ExitCode : int {
    ExitConverted = 0,   // the records ran to a record of count 0
    ExitRefused = 1,     // bad arguments, a file that cannot be used, a failed read or write
    ExitRecordFault = 2, // a faulty record or no end record: what was read so far is written
};

int runConverter(const std::vector<std::string> &args, std::FILE *out);

} // namespace flashimg
