/*
 * Gives tests a temporary folder, a way to put files in it and UTF-8 texts of paths.
 */
#include "support/temp_dir.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.hpp"

namespace vitrell::testing {

namespace fs = std::filesystem;

TempDir::TempDir() : folder_("vitrell_test_") {}

// This body runs before folder_ is destroyed, so the rights are back before the removal. Only the
// top folder itself is changed.
TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

fs::path TempDir::operator/(std::string_view name) const { return path() / path_from_utf8(name); }

void write_file(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps "\n" from becoming "\r\n" on Windows.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> path_texts(std::span<const fs::path> paths) {
    std::vector<std::string> texts;
    for (const fs::path& path : paths) texts.push_back(path_to_utf8(path));
    return texts;
}

std::vector<std::string> path_texts(std::initializer_list<fs::path> paths) {
    // The explicit span picks the other overload; without it this would call itself.
    return path_texts(std::span<const fs::path>(paths.begin(), paths.size()));
}

}  // namespace vitrell::testing
