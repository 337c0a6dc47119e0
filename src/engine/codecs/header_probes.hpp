#pragma once
// Each format's reading of the image size its header states, from a file read piece by piece:
// enough to plan how much memory decoding it will take, without reading the whole file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "platform/system/read_only_file.hpp"
#include "engine/image/image_size.hpp"

namespace vitrell {

// Reads bytes at any offset of a file; a read past the end yields nothing.
class HeaderReader {
public:
    // Never waits: a pipe or a device is not opened.
    explicit HeaderReader(const std::filesystem::path& path) : file_(path) {}
    [[nodiscard]] bool is_open() const { return file_.is_open(); }

    template <size_t N>
    [[nodiscard]] std::optional<std::array<uint8_t, N>> bytes_at(uint64_t offset) {
        std::array<uint8_t, N> bytes{};
        if (!read(offset, bytes)) return std::nullopt;
        return bytes;
    }
    [[nodiscard]] std::optional<std::vector<uint8_t>> bytes_at(uint64_t offset, size_t size) {
        std::vector<uint8_t> bytes(size);
        if (!read(offset, bytes)) return std::nullopt;
        return bytes;
    }

private:
    bool read(uint64_t offset, std::span<uint8_t> bytes) {
        std::error_code error;
        return file_.read_at(offset, bytes, error) == bytes.size();
    }

    platform::ReadOnlyFile file_;
};

// Unsigned whole numbers of up to four bytes, as a file stores them.
[[nodiscard]] inline uint32_t big_endian_number(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (const uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}
[[nodiscard]] inline uint32_t little_endian_number(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// The size of the first frame or page of a file whose signature is the format's; nothing when the
// header is cut short or does not say.
[[nodiscard]] std::optional<ImageSize> bmp_stated_size(HeaderReader& file);
[[nodiscard]] std::optional<ImageSize> jpeg_stated_size(HeaderReader& file);
[[nodiscard]] std::optional<ImageSize> webp_stated_size(HeaderReader& file);
[[nodiscard]] std::optional<ImageSize> png_stated_size(HeaderReader& file);
// Classic TIFF only: BigTIFF's size is not read here.
[[nodiscard]] std::optional<ImageSize> tiff_stated_size(HeaderReader& file);

}  // namespace vitrell
