#include "engine/codecs/own_mark.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/codecs/exif.hpp"
#include "engine/codecs/format_table.hpp"
#include "engine/codecs/header_probes.hpp"
#include "platform/system/read_only_file.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PNG_SOFTWARE_KEYWORD = "Software";
// Nothing the writers put before the mark comes near these; a file that needs more is not theirs.
constexpr int LARGEST_PIECE_COUNT = 64;
constexpr size_t LARGEST_EXIF_BYTES = size_t{64} * 1024;
// What one read takes. The PNG and JPEG writers put the mark right after the header, within this
// of the file's start, so nothing past it is read there; TIFF and WebP order the piece that holds
// it (the directory, the Exif chunk) after the image data, and it is read where it lies. Gathering
// looks at every file it walks past, so a read each, or two.
constexpr size_t WINDOW_BYTES = 4096;

// A file read a window at a time: pieces within the last window cost no read.
class WindowReader {
public:
    explicit WindowReader(const fs::path& path) : file_(path) {}

    [[nodiscard]] std::optional<std::vector<uint8_t>> bytes_at(uint64_t offset, size_t size) {
        if (!file_.is_open()) return std::nullopt;
        if (offset < start_ || offset - start_ + size > window_.size()) fill(offset, size);
        if (offset < start_ || offset - start_ + size > window_.size()) return std::nullopt;
        const auto first = window_.begin() + static_cast<std::ptrdiff_t>(offset - start_);
        return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(size));
    }

private:
    // Never past the end the file stated on opening: a read there would only cost another call.
    void fill(uint64_t offset, size_t size) {
        start_ = offset;
        window_.clear();
        if (offset >= file_.size()) return;
        window_.resize(static_cast<size_t>(std::min<uint64_t>(std::max(size, WINDOW_BYTES), file_.size() - offset)));
        std::error_code error;
        window_.resize(file_.read_at(offset, window_, error));
    }

    platform::ReadOnlyFile file_;
    uint64_t start_ = 0;
    std::vector<uint8_t> window_;
};

const std::vector<uint8_t>& png_text_data() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(PNG_SOFTWARE_KEYWORD.begin(), PNG_SOFTWARE_KEYWORD.end());
        bytes.push_back(0);
        bytes.insert(bytes.end(), SOFTWARE_NAME.begin(), SOFTWARE_NAME.end());
        return bytes;
    }();
    return data;
}

uint32_t number(std::span<const uint8_t> bytes, bool little) {
    return little ? little_endian_number(bytes) : big_endian_number(bytes);
}

bool is_type(std::span<const uint8_t> bytes, std::string_view type) {
    return std::equal(type.begin(), type.end(), bytes.begin(), bytes.end());
}

bool holds(WindowReader& file, uint64_t offset, std::span<const uint8_t> expected) {
    const std::optional<std::vector<uint8_t>> bytes = file.bytes_at(offset, expected.size());
    return bytes && std::equal(bytes->begin(), bytes->end(), expected.begin(), expected.end());
}

std::span<const uint8_t> name_bytes() {
    return {reinterpret_cast<const uint8_t*>(SOFTWARE_NAME.data()), SOFTWARE_NAME.size()};
}

// The chunks before the image data within the first window, for a tEXt chunk that is the mark.
bool png_marked(WindowReader& file) {
    const std::vector<uint8_t>& mark = png_text_data();
    uint64_t offset = 8;  // after the signature
    for (int chunk = 0; chunk < LARGEST_PIECE_COUNT && offset < WINDOW_BYTES; ++chunk) {
        const std::optional<std::vector<uint8_t>> header = file.bytes_at(offset, 8);
        if (!header) return false;
        const std::span<const uint8_t> type = std::span(*header).subspan(4);
        if (is_type(type, "IDAT") || is_type(type, "IEND")) return false;
        const uint32_t length = big_endian_number(std::span(*header).first(4));
        if (is_type(type, "tEXt") && length == mark.size() && holds(file, offset + 8, mark)) return true;
        offset += 12 + uint64_t{length};
    }
    return false;
}

// The segments before the first scan within the first window, for a comment that is the mark.
bool jpeg_marked(WindowReader& file) {
    constexpr uint8_t COMMENT = 0xFE;
    constexpr uint8_t START_OF_SCAN = 0xDA;
    uint64_t offset = 2;  // after SOI
    for (int segment = 0; segment < LARGEST_PIECE_COUNT && offset < WINDOW_BYTES; ++segment) {
        const std::optional<std::vector<uint8_t>> header = file.bytes_at(offset, 4);
        if (!header || (*header)[0] != 0xFF || (*header)[1] == START_OF_SCAN) return false;
        const uint32_t length = big_endian_number(std::span(*header).subspan(2));
        if (length < 2) return false;
        if ((*header)[1] == COMMENT && length - 2 == SOFTWARE_NAME.size() && holds(file, offset + 4, name_bytes())) {
            return true;
        }
        offset += 2 + uint64_t{length};
    }
    return false;
}

// The first directory's Software tag.
bool tiff_marked(WindowReader& file) {
    constexpr uint32_t SOFTWARE_TAG = 305;
    constexpr uint32_t ASCII_TYPE = 2;
    const std::optional<std::vector<uint8_t>> header = file.bytes_at(0, 8);
    if (!header) return false;
    const bool little = (*header)[0] == 'I';
    const uint32_t directory = number(std::span(*header).subspan(4), little);
    const std::optional<std::vector<uint8_t>> count = file.bytes_at(directory, 2);
    if (!count) return false;
    const uint32_t entries = number(*count, little);
    for (uint32_t i = 0; i < entries && i < 1024; ++i) {
        const std::optional<std::vector<uint8_t>> entry = file.bytes_at(uint64_t{directory} + 2 + uint64_t{i} * 12, 12);
        if (!entry) return false;
        const std::span<const uint8_t> fields(*entry);
        if (number(fields.first(2), little) != SOFTWARE_TAG) continue;
        // The name with its NUL is longer than four bytes, so the entry points to it.
        return number(fields.subspan(2, 2), little) == ASCII_TYPE &&
               number(fields.subspan(4, 4), little) == SOFTWARE_NAME.size() + 1 &&
               holds(file, number(fields.subspan(8, 4), little), name_bytes());
    }
    return false;
}

// The extended container's chunks, for an EXIF chunk whose Software tag is the mark.
bool webp_marked(WindowReader& file) {
    uint64_t offset = 12;  // after "RIFF", the size and "WEBP"
    for (int chunk = 0; chunk < LARGEST_PIECE_COUNT; ++chunk) {
        const std::optional<std::vector<uint8_t>> header = file.bytes_at(offset, 8);
        if (!header) return false;
        const uint32_t size = number(std::span(*header).subspan(4), true);
        if (is_type(std::span(*header).first(4), "EXIF")) {
            if (size > LARGEST_EXIF_BYTES) return false;
            const std::optional<std::vector<uint8_t>> exif = file.bytes_at(offset + 8, size);
            return exif && exif_software(*exif) == SOFTWARE_NAME;
        }
        offset += 8 + uint64_t{size} + (size & 1);  // chunks are padded to an even size
    }
    return false;
}

}  // namespace

std::span<const uint8_t> png_software_text() { return png_text_data(); }

bool written_by_this_program(const fs::path& path) {
    WindowReader file(path);
    const std::optional<std::vector<uint8_t>> head = file.bytes_at(0, SNIFF_BYTES);
    if (!head) return false;
    const std::optional<ImageFormat> format = sniff_format(*head);
    if (!format) return false;
    switch (*format) {
        case ImageFormat::png: return png_marked(file);
        case ImageFormat::jpeg: return jpeg_marked(file);
        case ImageFormat::tiff: return tiff_marked(file);
        case ImageFormat::webp: return webp_marked(file);
        case ImageFormat::bmp: return false;  // the program writes none
    }
    return false;
}

}  // namespace vitrell
