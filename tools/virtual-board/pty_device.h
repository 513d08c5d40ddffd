#pragma once
// The board's end of the line: the master side of a pseudo-terminal in raw mode.
//
// A slave descriptor stays open for the board's whole life. Without it the master would see
// a hang-up each time the terminal closes the device, and the device would be gone for a
// terminal that reopens it. Output is queued and written whenever the line takes it, so that
// a terminal which writes a lot before it reads can never stall the board's reading.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class PtyDevice {
public:
    PtyDevice() = default;
    ~PtyDevice();
    PtyDevice(const PtyDevice &) = delete;
    PtyDevice &operator=(const PtyDevice &) = delete;

    // Opens the pseudo-terminal; yields the reason when that fails.
    std::optional<std::string> open();
    const std::string &path() const { return path_; }

    void send(std::string_view bytes);
    void send(std::uint8_t byte) { send(std::string_view(reinterpret_cast<const char *>(&byte), 1)); }

    // The next byte from the terminal, waiting at most `timeout` (without one, until a byte
    // comes) and writing queued output meanwhile. Nothing when the time is up, when a stop
    // signal came or when the line has failed.
    std::optional<std::uint8_t> readByte(std::optional<std::chrono::nanoseconds> timeout);

    bool failed() const { return failed_; }

private:
    void writeQueued();
    void fail(const std::string &what);

    int master_ = -1;
    int heldSlave_ = -1;
    std::string path_;
    std::string input_;
    std::size_t inputPos_ = 0;
    std::string output_;
    std::size_t outputPos_ = 0;
    bool failed_ = false;
};
