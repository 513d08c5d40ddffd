#pragma once
// What the text and binary uploads share.

#include <functional>
#include <utility>

// Runs an upload's end steps however it stops, an error included.
class AtEnd {
public:
    explicit AtEnd(std::function<void()> end) : end_(std::move(end)) {}
    ~AtEnd() { end_(); }
    AtEnd(const AtEnd &) = delete;
    AtEnd &operator=(const AtEnd &) = delete;

private:
    std::function<void()> end_;
};
