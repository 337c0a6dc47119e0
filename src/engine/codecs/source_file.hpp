#pragma once
// A source image opened for reading.

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace vitrell {

struct SourceFile {
    std::ifstream in;
    uint64_t size = 0;  // as the file system said on opening
};

// Throws std::system_error naming the file when it cannot be opened or sized.
[[nodiscard]] SourceFile open_source_file(const std::filesystem::path& path);

}  // namespace vitrell
