#include "ymodem_header.h"

#include <charconv>
#include <limits>

namespace {
// The number in `field` (digits of `base` only, at least one); a number too large for the
// type reads as its largest value.
template <typename Number> std::optional<Number> number(std::string_view field, int base) {
    Number value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    if (field.empty() || end != field.data() + field.size())
        return std::nullopt; // an empty field, a sign or a digit of another base
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<Number>::max();
    return value;
}

// Splits off the field before the next blank; `rest` keeps what follows the blank.
std::string_view nextField(std::string_view &rest) {
    const auto blank = rest.find(' ');
    const std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return field;
}
} // namespace

std::optional<YmodemHeader> parseYmodemHeader(std::string_view data) {
    const auto nul = data.find('\0');
    if (nul == std::string_view::npos)
        return std::nullopt;
    YmodemHeader header;
    header.name = data.substr(0, nul);
    if (header.endsBatch())
        return header;
    std::string_view fields = data.substr(nul + 1);
    fields = fields.substr(0, fields.find('\0'));
    if (fields.empty())
        return header;
    if (!(header.size = number<std::uint64_t>(nextField(fields), 10)))
        return std::nullopt;
    if (fields.empty())
        return header;
    if (!(header.modification = number<std::uint64_t>(nextField(fields), 8)))
        return std::nullopt;
    if (fields.empty())
        return header;
    if (!(header.mode = number<std::uint32_t>(nextField(fields), 8)))
        return std::nullopt;
    return header;
}
