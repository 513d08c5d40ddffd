#pragma once
// Makes file permissions bind the calling thread for as long as the object lives, also when
// the tests run as root: the capabilities that override permission bits are taken out of the
// thread's effective set and put back on destruction.

#include <cstdint>

class PermissionChecksOn {
public:
    PermissionChecksOn();
    ~PermissionChecksOn();
    PermissionChecksOn(const PermissionChecksOn &) = delete;
    PermissionChecksOn &operator=(const PermissionChecksOn &) = delete;

private:
    bool changed_ = false;
    std::uint32_t savedEffective_ = 0;
};
