/*
 * Opens a regular file once and serves positioned reads from it, refusing other kinds at
 * construction. The constructor leaves either an open descriptor with its size, or handle -1 with
 * the reason in error_.
 */
#include "platform/system/read_only_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/system/system_error.hpp"

namespace vitrell::platform {

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; a regular file reads the same
// with it.
ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : handle_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
    if (handle_ < 0) {
        error_ = last_system_error();
        return;
    }
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0) {
        error_ = last_system_error();
    } else if (S_ISDIR(status.st_mode)) {
        error_ = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(status.st_mode)) {
        error_ = std::make_error_code(std::errc::not_supported);
    } else {
        size_ = static_cast<uint64_t>(status.st_size);
        return;
    }
    ::close(static_cast<int>(handle_));
    // The destructor closes any handle from 0 up, so a number already closed must not stay here.
    handle_ = -1;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_), error_(other.error_) {}

// Swapping hands the old descriptor to `other`, whose destructor closes it.
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(size_, other.size_);
    std::swap(error_, other.error_);
    return *this;
}

// pread takes its own offset, so no file position is shared between calls. A short read loops:
// with 100 bytes wanted and 60 read, the next call asks for 40 at offset + 60. End of file returns
// fewer bytes and leaves `error` untouched.
size_t ReadOnlyFile::read_at(uint64_t offset, std::span<uint8_t> out, std::error_code& error) const noexcept {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t count =
            ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) error = last_system_error();
        if (count <= 0) break;
        done += static_cast<size_t>(count);
    }
    return done;
}

}  // namespace vitrell::platform
