#include "converter.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "hex_address.h"
#include "hex_file.h"
#include "image_builder.h"
#include "image_file.h"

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
    return ExitRefused;
}

// True when both names lead to one existing file: the image would replace the HEX file.
bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

int runConverter(const std::vector<std::string> &args, std::FILE *out) {
    if (args.size() < 5) {
        printUsage(out);
        return ExitRefused;
    }
    const std::string &startText = args[1];
    const std::string &hexPath = args[3];
    const std::string &binPath = args[4];

    const HexAddress start = parseHexAddress(startText);
    if (start.code != AddressAccepted || startText.empty()) {
        std::fprintf(out, "\nProblem with flash_start address %s", startText.c_str());
        return ExitRefused;
    }
    const std::optional<std::uint32_t> flashKiB = parseFlashSizeKiB(args[2]);
    if (!flashKiB) {
        std::fputs("\nUsage: flashimg START KIB HEXFILE BINFILE", out);
        std::fprintf(out, "\nProblem with flash size %s: not a decimal number of KiB from 1 to %u", args[2].c_str(),
                     kMaxFlashKiB);
        return ExitRefused;
    }
    const std::uint32_t windowSize = *flashKiB * 1024u;

    int openError = 0;
    File input(openHexFile(hexPath, openError));
    if (!input)
        return fail(out, "Cannot open HEX file", hexPath, openError);
    if (sameFile(hexPath, binPath)) {
        std::fprintf(out, "\n[flashimg] Image file %s is the HEX file itself\n", binPath.c_str());
        return ExitRefused;
    }
    ImageFile output;
    if (const int error = output.create(binPath))
        return fail(out, "Cannot create image file", binPath, error);

    std::unique_ptr<Image> image(new Image); // not value-initialised: it is filled at once
    image->fill(0xFF);
    HexInput hex(input.get());
    RecordReader reader(hex);
    // Once a read has failed, what the records seem to say is no content of the file: only
    // the failure itself is reported.
    const BuildResult built = buildImage(start.value, windowSize, *image, reader, [out, &hex](std::string_view m) {
        if (!hex.readFailed())
            std::fwrite(m.data(), 1, m.size(), out);
    });
    if (hex.readFailed())
        return fail(out, "Error reading HEX file", hexPath, hex.readError());

    const std::uint64_t end = built.placedAny ? built.endAddress : start.value;
    if (built.placedAny) {
        // end - start + 1 bytes; only the extra final byte can lie past the image, and it is erased.
        const std::size_t length = std::size_t(end - start.value) + 1;
        const std::size_t fromImage = std::min(length, kImageSize);
        bool written = std::fwrite(image->data(), 1, fromImage, output.stream()) == fromImage;
        if (length > fromImage)
            written = written && std::fputc(0xFF, output.stream()) != EOF;
        if (!written)
            return fail(out, "Error writing image file", binPath, errno);
    }
    input.reset();
    if (const int error = output.finish())
        return fail(out, "Error writing image file", binPath, error);

    std::fprintf(out, "\n\n%s created ", binPath.c_str());
    // The end is 100000000 when the image reaches the top of the address space.
    std::fprintf(out, "\nFrom %x to %" PRIx64 " ", start.value, end);
    const auto size = std::uint32_t(end - start.value); // at most the image's 512 KiB
    std::fprintf(out, "\nSize %x (%d)", size, std::int32_t(size));
    return built.reachedEnd ? ExitConverted : ExitRecordFault;
}

} // namespace flashimg
