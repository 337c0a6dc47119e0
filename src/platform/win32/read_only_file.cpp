#include "platform/system/read_only_file.hpp"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/system/system_error.hpp"

namespace vitrell::platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Why a file did not open, in the portable words where there are some, so that a missing or a
// forbidden file reads the same on every system.
std::error_code open_failure() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
        default: return last_system_error();
    }
}
std::intptr_t no_handle() { return reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE); }

}  // namespace

// A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS; a pipe or a device opens, and its
// type says that it is no file on a disk.
ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : handle_(reinterpret_cast<std::intptr_t>(CreateFileW(path.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    if (native(handle_) == INVALID_HANDLE_VALUE) {
        error_ = open_failure();
        return;
    }
    LARGE_INTEGER size{};
    if (GetFileType(native(handle_)) != FILE_TYPE_DISK) {
        error_ = std::make_error_code(std::errc::not_supported);
    } else if (!GetFileSizeEx(native(handle_), &size)) {
        error_ = last_system_error();
    } else {
        size_ = static_cast<uint64_t>(size.QuadPart);
        return;
    }
    CloseHandle(native(handle_));
    handle_ = no_handle();
}

ReadOnlyFile::~ReadOnlyFile() {
    if (native(handle_) != INVALID_HANDLE_VALUE) CloseHandle(native(handle_));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, no_handle())), size_(other.size_), error_(other.error_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(size_, other.size_);
    std::swap(error_, other.error_);
    return *this;
}

size_t ReadOnlyFile::read_at(uint64_t offset, std::span<uint8_t> out, std::error_code& error) const noexcept {
    size_t done = 0;
    while (done < out.size()) {
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
        DWORD count = 0;
        if (!ReadFile(native(handle_), out.data() + done, wanted, &count, &at)) {
            if (GetLastError() != ERROR_HANDLE_EOF) error = last_system_error();
            break;
        }
        if (count == 0) break;
        done += count;
    }
    return done;
}

}  // namespace vitrell::platform
