// BMP, decoded by hand: core (OS/2 1.x), OS/2 2.x and Windows info headers up to V5; 1/2/4/8-bit
// palettes, 16/24/32-bit direct colour with default or explicit bit masks, and RLE8/RLE4.
// Offsets and sizes are 64-bit; pixel data that ends early leaves the rest transparent black, and
// pixel data that ends before the first stored row is whole, or that cannot fill an eighth of the
// image, is refused as incomplete.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/incomplete_data.hpp"
#include "engine/image/image_limits.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

constexpr uint64_t FILE_HEADER_SIZE = 14;
constexpr uint32_t CORE_HEADER_SIZE = 12;
constexpr uint32_t INFO_HEADER_SIZE = 40;

[[noreturn]] void fail_header(const std::string& detail) {
    throw std::runtime_error("BMP 文件头损坏：" + detail);
}

uint16_t le16(std::span<const uint8_t> file, uint64_t at) {
    return static_cast<uint16_t>(file[at] | file[at + 1] << 8);
}

uint32_t le32(std::span<const uint8_t> file, uint64_t at) {
    return static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
           static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
}

struct BmpLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    bool top_down = false;
    uint16_t bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t colors_used = 0;
    std::array<uint32_t, 4> masks{};  // R, G, B, A
    uint64_t palette_offset = 0;
    uint32_t palette_entry_size = 4;
    uint64_t pixel_offset = 0;  // as the file header gives it
};

// Reads the field at `offset` of the info header when the header is long enough to hold it.
uint32_t optional_field(std::span<const uint8_t> file, uint32_t header_size, uint32_t offset) {
    return header_size >= offset + 4 ? le32(file, FILE_HEADER_SIZE + offset) : 0;
}

BmpLayout parse_headers(std::span<const uint8_t> file) {
    if (file.size() < FILE_HEADER_SIZE + 4) fail_header("文件过短");
    BmpLayout bmp;
    bmp.pixel_offset = le32(file, 10);
    const uint32_t header_size = le32(file, FILE_HEADER_SIZE);
    if (header_size != CORE_HEADER_SIZE && header_size < 16) {
        fail_header("信息头长度 " + std::to_string(header_size) + " 无效");
    }
    if (FILE_HEADER_SIZE + header_size > file.size()) fail_header("信息头不完整");

    uint64_t masks_after_header = 0;
    if (header_size == CORE_HEADER_SIZE) {
        bmp.width = le16(file, 18);
        bmp.height = le16(file, 20);
        bmp.bits = le16(file, 24);
        bmp.palette_entry_size = 3;
    } else {
        const auto width = static_cast<int32_t>(le32(file, 18));
        const auto height = static_cast<int32_t>(le32(file, 22));
        if (width <= 0 || height == 0 || height == INT32_MIN) {
            fail_header("宽度或高度无效（" + std::to_string(width) + "x" + std::to_string(height) + "）");
        }
        bmp.width = static_cast<uint32_t>(width);
        bmp.top_down = height < 0;
        bmp.height = static_cast<uint32_t>(height < 0 ? -height : height);
        bmp.bits = le16(file, 28);
        bmp.compression = optional_field(file, header_size, 16);
        bmp.colors_used = optional_field(file, header_size, 32);
        // OS/2 2.x headers (16 to 64 bytes, other than the Windows 40/52/56) reuse 3 and 4 for
        // Huffman and RLE24.
        const bool os2 = header_size <= 64 && header_size != 40 && header_size != 52 && header_size != 56;
        if (os2 && (bmp.compression == 3 || bmp.compression == 4)) {
            throw std::runtime_error("不支持的 BMP 压缩方式：OS/2 " + std::to_string(bmp.compression));
        }
        if (!os2 && header_size >= 52) {
            for (uint32_t i = 0; i < 4; ++i) bmp.masks[i] = optional_field(file, header_size, 40 + 4 * i);
        } else if (header_size == INFO_HEADER_SIZE &&
                   (bmp.compression == BI_BITFIELDS || bmp.compression == BI_ALPHABITFIELDS)) {
            masks_after_header = bmp.compression == BI_ALPHABITFIELDS ? 4 : 3;
            if (FILE_HEADER_SIZE + header_size + masks_after_header * 4 > file.size()) fail_header("位域掩码缺失");
            for (uint32_t i = 0; i < masks_after_header; ++i) {
                bmp.masks[i] = le32(file, FILE_HEADER_SIZE + header_size + 4 * i);
            }
        }
    }
    if (bmp.width == 0 || bmp.height == 0) fail_header("宽度或高度为零");
    bmp.palette_offset = FILE_HEADER_SIZE + header_size + masks_after_header * 4;
    // An offset pointing into the headers is wrong; the pixels then follow the palette.
    if (bmp.pixel_offset < bmp.palette_offset) bmp.pixel_offset = 0;
    return bmp;
}

void check_compression(const BmpLayout& bmp) {
    const auto bits_unsupported = [&] {
        return std::runtime_error("不支持的 BMP 位深：" + std::to_string(bmp.bits) + "（压缩方式 " +
                                  std::to_string(bmp.compression) + "）");
    };
    switch (bmp.compression) {
        case BI_RGB:
            if (bmp.bits != 1 && bmp.bits != 2 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 16 &&
                bmp.bits != 24 && bmp.bits != 32) {
                throw bits_unsupported();
            }
            return;
        case BI_RLE8:
        case BI_RLE4:
            if (bmp.bits != (bmp.compression == BI_RLE8 ? 8 : 4)) throw bits_unsupported();
            if (bmp.top_down) fail_header("RLE 压缩的图像不能自上而下存储");
            return;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS:
            if (bmp.bits != 16 && bmp.bits != 32) throw bits_unsupported();
            if ((bmp.masks[0] | bmp.masks[1] | bmp.masks[2]) == 0) fail_header("位域掩码为空");
            return;
        default: throw std::runtime_error("不支持的 BMP 压缩方式：" + std::to_string(bmp.compression));
    }
}

using Palette = std::array<std::array<uint8_t, 4>, 256>;

// Indices past the stored entries read as opaque black.
Palette read_palette(std::span<const uint8_t> file, const BmpLayout& bmp, uint64_t* palette_end) {
    Palette palette;
    palette.fill({0, 0, 0, 255});
    const uint64_t full = uint64_t{1} << bmp.bits;
    uint64_t count = bmp.colors_used != 0 ? std::min<uint64_t>(bmp.colors_used, full) : full;
    // The palette ends where the pixels begin (a core palette may be shorter than 2^bits), or
    // where the file ends.
    const uint64_t palette_limit = bmp.pixel_offset != 0 ? std::min<uint64_t>(bmp.pixel_offset, file.size())
                                                         : file.size();
    const uint64_t stored = bmp.palette_offset < palette_limit
                                ? (palette_limit - bmp.palette_offset) / bmp.palette_entry_size
                                : 0;
    count = std::min(count, stored);
    if (count == 0) fail_header("缺少调色板");
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = file.data() + bmp.palette_offset + i * bmp.palette_entry_size;
        palette[i] = {entry[2], entry[1], entry[0], 255};
    }
    *palette_end = bmp.palette_offset + count * bmp.palette_entry_size;
    return palette;
}

// One colour channel of a 16- or 32-bit pixel, scaled from its mask's width to 8 bits.
class MaskedChannel {
public:
    MaskedChannel(uint32_t mask, uint8_t absent) : mask_(mask), absent_(absent) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        max_ = (uint64_t{1} << std::bit_width(mask >> shift_)) - 1;
        if (max_ <= 255) {
            for (uint32_t v = 0; v <= max_; ++v) table_[v] = static_cast<uint8_t>((v * 255 + max_ / 2) / max_);
        }
    }
    uint8_t operator()(uint32_t pixel) const {
        if (mask_ == 0) return absent_;
        const uint32_t value = (pixel & mask_) >> shift_;
        return max_ <= 255 ? table_[value] : static_cast<uint8_t>((value * uint64_t{255} + max_ / 2) / max_);
    }

private:
    uint32_t mask_;
    uint8_t absent_;
    int shift_ = 0;
    uint64_t max_ = 0;
    std::array<uint8_t, 256> table_{};
};

struct PixelDecoder {
    uint16_t bits;
    const Palette* palette;  // 1 to 8 bits
    std::array<MaskedChannel, 4> channels;  // 16 and 32 bits

    // Decodes `count` pixels of a stored row into RGBA.
    void decode(const uint8_t* in, uint32_t count, uint8_t* out) const {
        for (uint32_t x = 0; x < count; ++x, out += 4) {
            if (bits <= 8) {
                const uint64_t bit = uint64_t{x} * bits;
                const unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                std::memcpy(out, (*palette)[index].data(), 4);
            } else if (bits == 24) {
                const uint8_t* p = in + size_t{x} * 3;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
            } else {
                const uint8_t* p = in + size_t{x} * (bits / 8);
                const uint32_t pixel = bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                                  : uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                                        uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
                for (int c = 0; c < 4; ++c) out[c] = channels[c](pixel);
            }
        }
    }
};

std::array<uint32_t, 4> effective_masks(const BmpLayout& bmp) {
    if (bmp.compression == BI_BITFIELDS || bmp.compression == BI_ALPHABITFIELDS) return bmp.masks;
    if (bmp.bits == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};  // 32-bit BI_RGB: B, G, R and an unused byte
}

// Rows are padded to a multiple of four bytes.
uint64_t stored_row_bytes(const BmpLayout& bmp) { return (uint64_t{bmp.width} * bmp.bits + 31) / 32 * 4; }

// Returns the rows the data did not fill completely.
uint32_t decode_rows(std::span<const uint8_t> file, const BmpLayout& bmp, uint64_t pixel_offset,
                     const PixelDecoder& decoder, RgbaImage& image) {
    uint32_t incomplete = 0;
    const uint64_t stride = stored_row_bytes(bmp);
    const uint64_t available = pixel_offset < file.size() ? file.size() - pixel_offset : 0;
    for (uint32_t stored_row = 0; stored_row < bmp.height; ++stored_row) {
        throw_if_stopped();
        const uint32_t y = bmp.top_down ? stored_row : bmp.height - 1 - stored_row;
        uint8_t* out = image.row(y);
        const uint64_t start = uint64_t{stored_row} * stride;
        uint32_t pixels = 0;
        if (start < available) {
            const uint64_t bytes = std::min(stride, available - start);
            pixels = static_cast<uint32_t>(std::min<uint64_t>(bmp.width, bytes * 8 / bmp.bits));
            decoder.decode(file.data() + pixel_offset + start, pixels, out);
        }
        std::memset(out + size_t{pixels} * 4, 0, size_t{bmp.width - pixels} * 4);
        if (pixels < bmp.width) ++incomplete;
    }
    return incomplete;
}

// Clears the stored rows (counted from the bottom) as a run-length stream first reaches them, so
// that a short stream touches only the rows it reaches and the rest are cleared once it is judged.
class RowsClearedInStoredOrder {
public:
    explicit RowsClearedInStoredOrder(RgbaImage& image) : image_(image) {}
    void clear_below(uint64_t stored_rows) {
        for (; cleared_ < std::min<uint64_t>(stored_rows, image_.height()); ++cleared_) {
            std::memset(image_.row(image_.height() - 1 - static_cast<uint32_t>(cleared_)), 0, image_.row_bytes());
        }
    }

private:
    RgbaImage& image_;
    uint64_t cleared_ = 0;
};

// RLE8/RLE4 stream, rows bottom-up. Pixels the stream skips (delta, early end of line) and
// everything after an early end of data stay transparent black. Returns the rows that the data,
// ending before its end-of-bitmap mark and before the last row, never finished.
uint32_t decode_rle(std::span<const uint8_t> file, const BmpLayout& bmp, uint64_t pixel_offset,
                    const Palette& palette, RgbaImage& image, RowsClearedInStoredOrder& clearing) {
    const bool rle8 = bmp.compression == BI_RLE8;
    const uint8_t* data = file.data();
    const uint64_t end = file.size();
    uint64_t pos = pixel_offset;
    uint64_t x = 0;
    uint64_t y = 0;  // stored row, counted from the bottom
    // The current row counts as finished once it is full, end-of-line mark or not.
    const auto rows_unfinished = [&] {
        if (y >= bmp.height) return uint32_t{0};
        return static_cast<uint32_t>(bmp.height - y - (x >= bmp.width ? 1 : 0));
    };
    const auto put = [&](unsigned index) {
        if (x < bmp.width && y < bmp.height) {
            clearing.clear_below(y + 1);
            std::memcpy(image.pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(bmp.height - 1 - y)),
                        palette[index].data(), 4);
        }
        ++x;
    };
    // A step puts at most 255 pixels.
    StopCheckEvery stop_check(4096);
    while (pos + 2 <= end && y < bmp.height) {
        stop_check.tick();
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < bmp.width; ++i) {
                put(rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return 0;
        } else if (value == 2) {  // delta
            if (pos + 2 > end) return rows_unfinished();
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {  // absolute run, padded to a 16-bit boundary
            const uint64_t bytes = rle8 ? value : (value + 1u) / 2;
            for (unsigned i = 0; i < value; ++i) {
                const uint64_t at = pos + (rle8 ? i : i / 2);
                if (at >= end) return rows_unfinished();
                put(rle8 ? data[at] : (i % 2 == 0 ? data[at] >> 4 : data[at] & 0x0F));
            }
            pos += (bytes + 1) & ~uint64_t{1};
        }
    }
    return rows_unfinished();
}

}  // namespace

DecodedImage read_bmp(std::span<const uint8_t> file) {
    const BmpLayout bmp = parse_headers(file);
    check_compression(bmp);
    check_image_size(bmp.width, bmp.height);

    Palette palette{};
    uint64_t pixel_offset = bmp.pixel_offset;
    if (bmp.bits <= 8) {
        uint64_t palette_end = 0;
        palette = read_palette(file, bmp, &palette_end);
        if (pixel_offset == 0) pixel_offset = palette_end;
    } else if (pixel_offset == 0) {
        pixel_offset = bmp.palette_offset;
    }

    const std::array<uint32_t, 4> masks = effective_masks(bmp);
    PixelLayout layout = PixelLayout::rgb;
    if (bmp.bits <= 8) layout = PixelLayout::palette;
    if ((bmp.bits == 16 || bmp.bits == 32) && masks[3] != 0) layout = PixelLayout::rgba;

    const uint64_t available = pixel_offset < file.size() ? file.size() - pixel_offset : 0;
    const bool run_length = bmp.compression == BI_RLE8 || bmp.compression == BI_RLE4;
    // One code of a stream; the pixels of a whole row otherwise.
    const uint64_t first_row_bytes = run_length ? 2 : (uint64_t{bmp.width} * bmp.bits + 7) / 8;
    if (available < first_row_bytes) throw no_first_row("BMP");
    if (run_length) {
        // A two-byte code puts at most 255 pixels; skipped pixels (a delta, an early end) are
        // filled by no data.
        check_fillable_share("BMP", available / 2 * 255, uint64_t{bmp.width} * bmp.height, bmp.width, bmp.height);
    } else {
        check_fillable_share("BMP", available, stored_row_bytes(bmp) * bmp.height, bmp.width, bmp.height);
    }

    DecodedImage decoded{RgbaImage(bmp.width, bmp.height), layout, {}};
    uint32_t unfinished_rows = 0;
    if (run_length) {
        RowsClearedInStoredOrder clearing(decoded.rgba);
        unfinished_rows = decode_rle(file, bmp, pixel_offset, palette, decoded.rgba, clearing);
        if (unfinished_rows == bmp.height) throw no_first_row("BMP");
        clearing.clear_below(bmp.height);
    } else {
        const PixelDecoder decoder{bmp.bits, &palette,
                                   {MaskedChannel(masks[0], 0), MaskedChannel(masks[1], 0),
                                    MaskedChannel(masks[2], 0), MaskedChannel(masks[3], 255)}};
        unfinished_rows = decode_rows(file, bmp, pixel_offset, decoder, decoded.rgba);
    }
    decoded.truncation = missing_rows(unfinished_rows);
    return decoded;
}

}  // namespace vitrell
