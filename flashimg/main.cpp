#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "converter.h"

int main(int argc, char **argv) {
    // A file size limit then fails the write like a full disk (EFBIG) rather than killing the
    // program midway, so the unfinished image is cleaned up and reported.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    const int code = flashimg::runConverter(args, stdout);
    std::fflush(stdout);
    return code;
}
