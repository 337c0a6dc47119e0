/*
 * Holds at most one descriptor, with -1 for none, and passes ownership on by move alone.
 */
#pragma once
// Owns a file descriptor and closes it.

#include <unistd.h>

#include <utility>

namespace vitrell::platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Taking `other` by value leaves the old descriptor in the parameter, which closes it when
    // destroyed.
    UniqueFd& operator=(UniqueFd other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~UniqueFd() { reset(); }
    [[nodiscard]] int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace vitrell::platform
