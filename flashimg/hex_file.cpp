#include "hex_file.h"

#include <cerrno>
#include <sys/stat.h>

namespace flashimg {

namespace {
// 0 when a file of this kind can be read through, else the errno to refuse it with.
int refusal(const struct stat &st) {
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))
        return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
}
} // namespace

std::FILE *openHexFile(const std::string &path, int &error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return nullptr;
    }
    if ((error = refusal(st)) != 0)
        return nullptr;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = errno;
        return nullptr;
    }
    error = ::fstat(fileno(file), &st) != 0 ? errno : refusal(st);
    if (error != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

} // namespace flashimg
