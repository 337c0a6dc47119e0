/*
 * Reads whole files unchanged and lists folders in a repeatable order, so that tests can compare
 * results directly.
 */
#include "support/file_contents.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vitrell::testing {

std::string read_file_bytes(const std::filesystem::path& file) {
    return read_file_bytes_if_present(file).value_or(std::string());
}

std::optional<std::string> read_file_bytes_if_present(const std::filesystem::path& file) {
    // Binary mode keeps Windows from translating line ends.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory iteration has no specified order, hence the sort. A folder that cannot be opened
// throws.
std::vector<std::filesystem::path> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries{std::filesystem::directory_iterator(folder),
                                               std::filesystem::directory_iterator()};
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace vitrell::testing
