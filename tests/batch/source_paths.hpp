#pragma once
// The paths of listed files, for comparing lists with paths a test expects.

#include <filesystem>
#include <span>
#include <vector>

#include "batch/source_file.hpp"

namespace vitrell::batch {

inline std::vector<std::filesystem::path> source_paths(std::span<const SourceFile> files) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(files.size());
    for (const SourceFile& file : files) paths.push_back(file.path);
    return paths;
}

}  // namespace vitrell::batch
