/*
 * Opens a source image with its size taken once, then serves positioned reads that record a
 * failure in the source instead of throwing.
 */
#include "engine/codecs/source_file.hpp"

#include <utility>

#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

SourceFile open_source_file(const std::filesystem::path& path) {
    platform::ReadOnlyFile file(path);
    if (file.error() == std::errc::not_supported) {
        throw NotARegularFile("不是普通文件：" + path_to_utf8(path.filename()));
    }
    if (!file.is_open()) throw system_failure(path, file.error());
    // Taken before the move: the braces below initialise `file` first, so asking there would query
    // a moved-from object.
    const uint64_t size = file.size();
    return {std::move(file), size};
}

size_t read_at(SourceFile& source, uint64_t offset, std::span<uint8_t> out) noexcept {
    std::error_code error;
    const size_t count = source.file.read_at(offset, out, error);
    if (error && !source.read_error) source.read_error = error;
    return count;
}

}  // namespace vitrell
