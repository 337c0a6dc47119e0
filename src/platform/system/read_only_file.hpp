#pragma once
// A regular file opened for reading at any offset. Opening never waits: a named pipe, a device or
// a folder (also one swapped in for a file after it was listed) is refused at once, where an
// ordinary open of a pipe would block until a writer came.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace vitrell::platform {

class ReadOnlyFile {
public:
    // Not open; `error()` says why: the system's reason, std::errc::is_a_directory for a folder
    // (where the system lets it be opened), std::errc::not_supported for a pipe, a device or
    // anything else that is no regular file.
    explicit ReadOnlyFile(const std::filesystem::path& path);
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    [[nodiscard]] bool is_open() const { return !error_; }
    [[nodiscard]] std::error_code error() const { return error_; }
    // As the file system said on opening.
    [[nodiscard]] uint64_t size() const { return size_; }
    // Up to `out.size()` bytes from `offset` on; fewer where the file ends. A failed read leaves
    // its error in `error` and returns what was read before it.
    size_t read_at(uint64_t offset, std::span<uint8_t> out, std::error_code& error) const noexcept;

private:
    std::intptr_t handle_;  // the system's: a descriptor, or a HANDLE
    uint64_t size_ = 0;
    std::error_code error_;
};

}  // namespace vitrell::platform
