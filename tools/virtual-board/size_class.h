#pragma once
// The size class letter of a boot request: it tells the boot loader how large the image
// that follows may be.

#include <cstddef>
#include <optional>
#include <string>

struct SizeClass {
    char letter;
    std::optional<std::size_t> limit; // the largest image of the class; none for the last class

    // "size class a (up to 30000 bytes)"
    std::string describe() const;
    bool fits(std::size_t bytes) const { return !limit || bytes <= *limit; }
};

// The class of a letter "a" to "d"; nothing for any other byte.
std::optional<SizeClass> sizeClassOf(char letter);
