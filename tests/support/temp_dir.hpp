#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends.

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/temp_folder.hpp"

namespace vitrell::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();  // first gives back the rights a test took away, so that everything can go
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(std::string_view name) const;

private:
    TempFolder folder_;
};

// Writes `bytes` to `file`, creating missing parent folders.
void write_file(const std::filesystem::path& file, std::string_view bytes);

// Paths as the job list shows them: UTF-8 texts.
std::vector<std::string> path_texts(std::initializer_list<std::filesystem::path> paths);
std::vector<std::string> path_texts(std::span<const std::filesystem::path> paths);

}  // namespace vitrell::testing
