#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends.

#include <filesystem>
#include <string_view>

namespace vitrell::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `file`, creating missing parent folders.
void write_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vitrell::testing
