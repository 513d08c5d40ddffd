/*
 * Turns the letters a to d into image size limits and words them for display.
 */
#include "size_class.h"

std::string SizeClass::describe() const {
    const std::string name = std::string("size class ") + letter;
    return limit ? name + " (up to " + std::to_string(*limit) + " bytes)" : name + " (no upper limit)";
}

// 'b' gives 90000, so an image of exactly 90000 bytes fits and one of 90001 does not.
std::optional<SizeClass> sizeClassOf(char letter) {
    switch (letter) {
    case 'a':
        return SizeClass{letter, 30000};
    case 'b':
        return SizeClass{letter, 90000};
    case 'c':
        return SizeClass{letter, 220000};
    case 'd':
        return SizeClass{letter, std::nullopt};
    default:
        return std::nullopt;
    }
}
