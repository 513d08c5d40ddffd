#include <cstdio>
#include <string>
#include <vector>

#include "converter.h"

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const int code = flashimg::runConverter(args, stdout);
    std::fflush(stdout);
    return code;
}
