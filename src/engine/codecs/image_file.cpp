#include <cerrno>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <system_error>

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/image_readers.hpp"
#include "platform/large_buffer.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace {

// The file's bytes, in memory that is never cleared first: the read fills it.
ByteBuffer read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw std::system_error(error, path_to_utf8(path));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), path_to_utf8(path));
    ByteBuffer file(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(size));
    if (in.bad()) throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), path_to_utf8(path));
    file.size = static_cast<size_t>(in.gcount());  // a file that shrank meanwhile reads as truncated
    return file;
}

DecodedImage decode(std::span<const uint8_t> bytes, const std::filesystem::path& path) {
    const std::optional<ImageFormat> format = sniff_format(bytes);
    if (!format) throw std::runtime_error("无法识别的图像格式：" + path_to_utf8(path.filename()));
    return upright(format_row(*format).read(bytes));
}

}  // namespace

DecodedImage read_image_file(const std::filesystem::path& path) {
    try {
        return decode(read_whole_file(path).view(), path);
    } catch (const std::bad_alloc&) {
        // An image within the size limit can still meet a machine short of memory.
        throw std::runtime_error("内存不足，无法读取图像：" + path_to_utf8(path.filename()));
    }
}

}  // namespace vitrell
