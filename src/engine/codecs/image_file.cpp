#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/incomplete_data.hpp"
#include "engine/codecs/source_file.hpp"
#include "platform/large_buffer.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace {

// Up to `out.size()` bytes from the file's start; how many there were.
size_t read_from_start(SourceFile& file, std::span<uint8_t> out, const std::filesystem::path& path) {
    const size_t count = read_at(file, 0, out);
    if (file.read_error) throw system_failure(path, file.read_error);
    return count;
}

// The file's bytes, in memory that is never cleared first: the read fills it.
ByteBuffer read_whole_file(SourceFile& file, const std::filesystem::path& path) {
    ByteBuffer bytes(static_cast<size_t>(file.size));
    bytes.size = read_from_start(file, {bytes.data(), bytes.size}, path);  // a file that shrank reads as cut short
    return bytes;
}

// The rows a reader delivered, checked against the size the file claims: a reader that could not
// bound the data beforehand has allocated by now, but its result is refused all the same.
DecodedImage with_enough_rows(DecodedImage decoded, std::string_view format) {
    if (decoded.truncation) {
        const uint32_t height = decoded.rgba.height();
        check_fillable_share(format, height - std::min(decoded.truncation->missing_rows, height), height,
                             decoded.rgba.width(), height);
    }
    return decoded;
}

DecodedImage decode(const std::filesystem::path& path) {
    SourceFile file = open_source_file(path);
    std::array<uint8_t, SNIFF_BYTES> head{};
    const size_t head_size = read_from_start(file, head, path);
    const std::optional<ImageFormat> format = sniff_format(std::span(head).first(head_size));
    if (!format) throw std::runtime_error("无法识别的图像格式：" + path_to_utf8(path.filename()));
    const ImageFormatRow& row = format_row(*format);
    if (row.read_file != nullptr) return with_enough_rows(row.read_file(std::move(file)), row.name);
    return with_enough_rows(row.read(read_whole_file(file, path).view()), row.name);
}

}  // namespace

DecodedImage read_image_file(const std::filesystem::path& path) {
    try {
        return upright(decode(path));
    } catch (const std::bad_alloc&) {
        // An image within the size limit can still meet a machine short of memory.
        throw std::runtime_error("内存不足，无法读取图像：" + path_to_utf8(path.filename()));
    }
}

}  // namespace vitrell
