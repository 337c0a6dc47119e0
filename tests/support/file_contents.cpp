#include "support/file_contents.hpp"

#include <fstream>
#include <iterator>

namespace vitrell::testing {

std::string read_file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vitrell::testing
