#pragma once
// A source image opened for reading.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <system_error>

#include "platform/system/read_only_file.hpp"

namespace vitrell {

// What opening a pipe or a device as a source throws: no reader, nor ImageMagick, can take it.
class NotARegularFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceFile {
    platform::ReadOnlyFile file;
    uint64_t size = 0;  // as the file system said on opening
    std::error_code read_error{};  // the first read that failed, if one did
};

// Throws std::system_error naming the file when it cannot be opened or sized, and
// NotARegularFile, "不是普通文件：<name>", at once for a pipe or a device.
[[nodiscard]] SourceFile open_source_file(const std::filesystem::path& path);

// Up to `out.size()` bytes of the file from `offset` on; how many there were. Fewer where the file
// ends or the read fails (then `read_error` says so). Never throws, so C libraries may call it back.
size_t read_at(SourceFile& source, uint64_t offset, std::span<uint8_t> out) noexcept;

}  // namespace vitrell
