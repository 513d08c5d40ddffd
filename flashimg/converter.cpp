#include "converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "hex_address.h"
#include "image_builder.h"

namespace flashimg {

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void printUsage(std::FILE *out) {
    std::fputs("\nflashimg Converts 32 bit files for flash Version 1.2", out);
    std::fputs("\nExample:", out);
    std::fputs("\nflashimg 1d00e000 256 hexfile binfile", out);
    std::fputs("\nWhere 1d00e000 is the start address in hex (without the 0x)", out);
    std::fputs("\n      256 is the size of flash in K", out);
}

int fail(std::FILE *out, const char *what, const std::string &path, int error) {
    std::fprintf(out, "\n[flashimg] %s %s: %s\n", what, path.c_str(), std::strerror(error));
    return 1;
}

// True when both names lead to one existing file: creating the output would empty the input.
bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

int runConverter(const std::vector<std::string> &args, std::FILE *out) {
    if (args.size() < 5) {
        printUsage(out);
        return 1;
    }
    const std::string &startText = args[1];
    const std::string &hexPath = args[3];
    const std::string &binPath = args[4];

    const HexAddress start = parseHexAddress(startText);
    if (start.code != AddressAccepted || startText.empty()) {
        std::fprintf(out, "\nProblem with flash_start address %s", startText.c_str());
        return 1;
    }
    const std::uint32_t windowSize = parseLeadingDecimal(args[2]) * 1024u;

    File input(std::fopen(hexPath.c_str(), "rb"));
    if (!input)
        return fail(out, "Cannot open HEX file", hexPath, errno);
    if (sameFile(hexPath, binPath)) {
        std::fprintf(out, "\n[flashimg] Image file %s is the HEX file itself\n", binPath.c_str());
        return 1;
    }
    File output(std::fopen(binPath.c_str(), "wb"));
    if (!output)
        return fail(out, "Cannot create image file", binPath, errno);

    std::unique_ptr<Image> image(new Image); // not value-initialised: it is filled at once
    image->fill(0xFF);
    HexInput hex(input.get());
    RecordReader reader(hex);
    const BuildResult built = buildImage(start.value, windowSize, *image, reader,
                                         [out](std::string_view m) { std::fwrite(m.data(), 1, m.size(), out); });
    if (hex.readFailed())
        return fail(out, "Error reading HEX file", hexPath, EIO);

    const std::uint32_t end = built.placedAny ? built.endAddress : start.value;
    if (built.placedAny) {
        // end - start + 1 bytes; only the extra final byte can lie past the image, and it is erased.
        const std::size_t length = std::size_t(end - start.value) + 1;
        const std::size_t fromImage = std::min(length, kImageSize);
        bool written = std::fwrite(image->data(), 1, fromImage, output.get()) == fromImage;
        if (length > fromImage)
            written = written && std::fputc(0xFF, output.get()) != EOF;
        if (!written)
            return fail(out, "Error writing image file", binPath, errno);
    }
    input.reset();
    if (std::fclose(output.release()) != 0)
        return fail(out, "Error writing image file", binPath, errno);

    std::fprintf(out, "\n\n%s created ", binPath.c_str());
    std::fprintf(out, "\nFrom %x to %x ", start.value, end);
    std::fprintf(out, "\nSize %x (%d)", end - start.value, std::int32_t(end - start.value));
    return 0;
}

} // namespace flashimg
