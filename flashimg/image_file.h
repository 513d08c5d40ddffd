#pragma once
// The image file, replaced only as a whole.
//
// The new image is written to a temporary file in the folder of the file it replaces and
// renamed over it once complete, so a run that fails (a full disk, a write error, a faulty
// HEX file read) leaves the earlier image as it was, or no image where there was none. A
// symbolic link stays a link: the file it leads to is replaced. The replaced file's mode, and
// its owner where the runner may keep it, carry over; a new image gets the mode of any file
// created here. A device or a pipe (/dev/null, /dev/stdout) holds no image to keep and cannot
// be renamed over: it is written directly.

#include <cstdio>
#include <string>

namespace flashimg {

class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;
    ~ImageFile(); // an image that was not finished is removed

    // Opens the file that receives the image for `path`; 0, or the errno of the failure.
    int create(const std::string &path);

    std::FILE *stream() const { return stream_; }

    // Closes the written image and puts it in place; 0, or the errno of the failure.
    int finish();

private:
    std::FILE *stream_ = nullptr;
    std::string target_;    // `path` with its symbolic links followed
    std::string temporary_; // empty while there is none to put in place or remove
};

} // namespace flashimg
