#include "image_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace flashimg {

namespace {
constexpr int kMaxLinks = 40;           // as many as the system follows in one name
constexpr mode_t kCreatedMode = 0666;   // what fopen gives a new file, before the umask

std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` finally names once its symbolic links are followed; that file need not
// exist yet (a dangling link is followed to where its file would be).
int followLinks(std::string path, std::string &target) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return 0;
        }
        char text[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
        if (n < 0)
            return errno;
        if (std::size_t(n) == sizeof text)
            return ENAMETOOLONG;
        const std::string link(text, std::size_t(n));
        path = !link.empty() && link.front() == '/' ? link : folderOf(path) + '/' + link;
    }
    return ELOOP;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A courtesy, not a condition: an image whose owner or mode cannot be kept is still sound.
void carryOver(int fd, const struct stat *replaced) {
    if (!replaced) {
        ::fchmod(fd, kCreatedMode & ~currentUmask());
        return;
    }
    if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        // Only a runner with the right to give files away keeps the owner; otherwise the
        // image is the runner's, as any file it creates.
    }
    ::fchmod(fd, replaced->st_mode & 07777);
}
} // namespace

ImageFile::~ImageFile() {
    if (stream_)
        std::fclose(stream_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

int ImageFile::create(const std::string &path) {
    if (const int error = followLinks(path, target_))
        return error;
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;
    // A rename would replace an image its runner may not write to.
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        return errno;
    if (exists && !S_ISREG(existing.st_mode)) {
        stream_ = std::fopen(target_.c_str(), "wb");
        return stream_ ? 0 : errno;
    }
    // Beside the image, so that the rename stays within one file system and is atomic.
    std::string name = folderOf(target_) + "/.flashimg-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno;
    temporary_ = std::move(name);
    carryOver(fd, exists ? &existing : nullptr);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return 0;
}

int ImageFile::finish() {
    if (std::fclose(std::exchange(stream_, nullptr)) != 0)
        return errno;
    if (temporary_.empty())
        return 0;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return errno;
    temporary_.clear();
    return 0;
}

} // namespace flashimg
