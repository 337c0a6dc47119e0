#pragma once
// A source image opened for reading.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace vitrell {

struct SourceFile {
    std::ifstream in;
    uint64_t size = 0;  // as the file system said on opening
};

// Throws std::system_error naming the file when it cannot be opened or sized.
[[nodiscard]] SourceFile open_source_file(const std::filesystem::path& path);

// Up to `out.size()` bytes of `in` from `offset` on; how many there were. Fewer where the file ends
// or the read fails (then `in.bad()` says so). Streams that were not asked to throw do not, so C
// libraries may call it back.
size_t read_at(std::ifstream& in, uint64_t offset, std::span<uint8_t> out) noexcept;

}  // namespace vitrell
