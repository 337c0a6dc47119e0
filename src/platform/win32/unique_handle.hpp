/*
 * A move-only owner: moving empties the source, so a handle passed between owners is closed by the
 * last one alone.
 */
#pragma once
// Owns a Windows handle and closes it.

#include <windows.h>

#include <utility>

namespace vitrell::platform {

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle other) noexcept {
        // The by-value parameter leaves with the old handle and closes it when destroyed.
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~UniqueHandle() { reset(); }
    [[nodiscard]] HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    void reset() {
        // Windows calls report failure with either value, so neither is closed.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace vitrell::platform
