#include "engine/codecs/source_file.hpp"

#include <cerrno>
#include <system_error>

#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

SourceFile open_source_file(const std::filesystem::path& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw system_failure(path, error);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw system_failure(path, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    return {std::move(in), size};
}

size_t read_at(std::ifstream& in, uint64_t offset, std::span<uint8_t> out) noexcept {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<size_t>(in.gcount());
}

}  // namespace vitrell
