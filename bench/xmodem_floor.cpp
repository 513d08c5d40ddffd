// The least an XModem end can do on a line, as a yardstick for bench/xmodem.sh: one thread,
// a blocking read for every answer, no time-outs and no retries beyond sending a block again
// on NAK. What it takes on a pair of pseudo-terminals is what the wiring and the peer cost;
// no real end can be faster while it sleeps between answers.
//   xmodem-floor send DEVICE FILE [1k]    (128-byte blocks unless 1k; checksum or CRC as
//                                          the receiver asks)
//   xmodem-floor receive DEVICE FILE      (asks for CRC; takes 128- and 1024-byte blocks)
// Exits 0 once the peer has acknowledged the end of the file, 1 on anything unexpected.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

unsigned short crc16(const unsigned char *data, size_t size) {
    unsigned short crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<unsigned short>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<unsigned short>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

int openRaw(const char *path) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY);
    termios mode{};
    if (fd < 0 || ::tcgetattr(fd, &mode) != 0)
        return -1;
    ::cfmakeraw(&mode);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &mode) == 0 ? fd : -1;
}

int readByte(int fd) {
    unsigned char byte = 0;
    return ::read(fd, &byte, 1) == 1 ? byte : -1;
}

bool writeAll(int fd, const unsigned char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool readAll(int fd, unsigned char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int send(int fd, const std::vector<unsigned char> &file, size_t blockSize) {
    int start = readByte(fd);
    while (start != 'C' && start != NAK && start >= 0)
        start = readByte(fd);
    const bool crc = start == 'C';
    std::vector<unsigned char> frame(3 + blockSize + 2);
    unsigned char number = 1;
    for (size_t offset = 0; offset < file.size(); offset += blockSize, ++number) {
        const size_t part = std::min(blockSize, file.size() - offset);
        frame[0] = blockSize == 1024 ? STX : SOH;
        frame[1] = number;
        frame[2] = static_cast<unsigned char>(255 - number);
        std::memset(&frame[3], 0x1A, blockSize);
        std::memcpy(&frame[3], &file[offset], part);
        size_t size = 3 + blockSize;
        if (crc) {
            const unsigned short check = crc16(&frame[3], blockSize);
            frame[size++] = static_cast<unsigned char>(check >> 8);
            frame[size++] = static_cast<unsigned char>(check);
        } else {
            unsigned char sum = 0;
            for (size_t i = 0; i < blockSize; ++i)
                sum = static_cast<unsigned char>(sum + frame[3 + i]);
            frame[size++] = sum;
        }
        int answer = NAK;
        while (answer == NAK) {
            if (!writeAll(fd, frame.data(), size))
                return 1;
            answer = readByte(fd);
        }
        if (answer != ACK)
            return 1;
    }
    const unsigned char end = EOT;
    return writeAll(fd, &end, 1) && readByte(fd) == ACK ? 0 : 1;
}

int receive(int fd, const char *path) {
    FILE *out = std::fopen(path, "wb");
    const unsigned char ask = 'C', ack = ACK;
    if (!out || !writeAll(fd, &ask, 1))
        return 1;
    std::vector<unsigned char> block(2 + 1024 + 2);
    for (;;) {
        const int header = readByte(fd);
        if (header == EOT)
            return writeAll(fd, &ack, 1) && std::fclose(out) == 0 ? 0 : 1;
        if (header != SOH && header != STX)
            return 1;
        const size_t size = header == STX ? 1024 : 128;
        if (!readAll(fd, block.data(), 2 + size + 2))
            return 1;
        const unsigned short check = crc16(&block[2], size);
        if (block[2 + size] != (check >> 8) || block[3 + size] != (check & 0xFF))
            return 1;
        if (std::fwrite(&block[2], 1, size, out) != size || !writeAll(fd, &ack, 1))
            return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: xmodem-floor send|receive DEVICE FILE [1k]\n");
        return 1;
    }
    const std::string mode = argv[1];
    const int fd = openRaw(argv[2]);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    int status = 1;
    if (mode == "send") {
        FILE *in = std::fopen(argv[3], "rb");
        std::vector<unsigned char> file;
        unsigned char piece[65536];
        for (size_t n; in && (n = std::fread(piece, 1, sizeof piece, in)) > 0;)
            file.insert(file.end(), piece, piece + n);
        status = in ? send(fd, file, argc > 4 && std::string(argv[4]) == "1k" ? 1024 : 128) : 1;
    } else if (mode == "receive") {
        status = receive(fd, argv[3]);
    }
    if (status != 0) {
        const unsigned char cancel[] = {CAN, CAN};
        writeAll(fd, cancel, sizeof cancel);
    }
    ::close(fd);
    return status;
}
