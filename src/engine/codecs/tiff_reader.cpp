// TIFF through libtiff, first directory only, opened from memory or read from the file as it goes.
//
// Stripped 8/16-bit grey, RGB (each with or without alpha) and 8-bit palette images take a direct
// path that reads the samples themselves: it keeps straight alpha exactly (colour under alpha 0
// included), which libtiff's RGBA interface cannot, since that interface premultiplies. Everything
// else (CMYK, YCbCr, bilevel, tiles, other depths) goes through the RGBA interface and is
// un-premultiplied afterwards. Both paths give the pixels in stored order; the Orientation tag,
// the resolution and the ICC profile are reported beside them. A file whose first strip or tile
// lies (all or mostly) beyond its end is refused as incomplete before any pixel is allocated.

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/icc_profile.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/incomplete_data.hpp"
#include "engine/codecs/library_words.hpp"
#include "engine/codecs/source_file.hpp"
#include "engine/codecs/tiff_messages.hpp"
#include "engine/image/image_limits.hpp"
#include "engine/image/partial_rows.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// ---- Opening from memory or from the file, with messages kept per handle -------------------------

// Where libtiff reads: the file's bytes in memory, or the file itself, which then never needs to
// be held whole beside the pixels.
class TiffSource {
public:
    explicit TiffSource(uint64_t size) : size_(size) {}
    virtual ~TiffSource() = default;
    TiffSource(const TiffSource&) = delete;
    TiffSource& operator=(const TiffSource&) = delete;

    [[nodiscard]] uint64_t size() const { return size_; }
    uint64_t position = 0;

    // Up to `count` bytes at `position` into `out`; fewer where the file ends or cannot be read.
    virtual uint64_t read_at_position(void* out, uint64_t count) = 0;

private:
    uint64_t size_;
};

class MemorySource final : public TiffSource {
public:
    explicit MemorySource(std::span<const uint8_t> file) : TiffSource(file.size()), file_(file) {}
    uint64_t read_at_position(void* out, uint64_t count) override {
        std::memcpy(out, file_.data() + position, count);
        return count;
    }

private:
    std::span<const uint8_t> file_;
};

class FileSource final : public TiffSource {
public:
    explicit FileSource(SourceFile file) : TiffSource(file.size), file_(std::move(file)) {}
    uint64_t read_at_position(void* out, uint64_t count) override {
        return read_at(file_, position, {static_cast<uint8_t*>(out), static_cast<size_t>(count)});
    }

private:
    SourceFile file_;
};

TiffSource& source_of(thandle_t handle) { return *static_cast<TiffSource*>(handle); }

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t size) {
    TiffSource& source = source_of(handle);
    if (size <= 0 || source.position >= source.size()) return 0;
    const uint64_t wanted = std::min(static_cast<uint64_t>(size), source.size() - source.position);
    const uint64_t count = source.read_at_position(out, wanted);
    source.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = source_of(handle);
    if (whence == SEEK_CUR) offset += source.position;
    if (whence == SEEK_END) offset += source.size();
    source.position = offset;
    return offset;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return source_of(handle).size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

using TiffHandle = CHandle<TIFF, TIFFClose>;

constexpr std::string_view UNSUPPORTED_LAYOUT = "不支持的 TIFF 像素格式";

// Our own words, with libtiff's first complaint in brackets.
[[noreturn]] void fail(const TiffMessages& messages, const char* fallback) {
    throw std::runtime_error(with_library_words(fallback, messages.first_error));
}

TiffHandle open_tiff(TiffSource* source, TiffMessages* messages) {
    const TiffOpenOptions options = tiff_open_options(*messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(max_image_pixels() * 8));
    TiffHandle tif(TIFFClientOpenExt("TIFF", "rm", source, read_proc, write_proc, seek_proc, close_proc,
                                     size_proc, map_proc, unmap_proc, options.get()));
    if (!tif) fail(*messages, "TIFF 文件无法打开");
    return tif;
}

// ---- Sample conversion for the direct path -----------------------------------------------------

template <class T>
constexpr uint32_t SAMPLE_MAX = sizeof(T) == 1 ? 255 : 65535;

template <class T>
uint8_t to_8bit(uint32_t value) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<uint8_t>(value);
    } else {
        return static_cast<uint8_t>((value * 255 + 32767) / 65535);
    }
}

template <class T>
uint32_t unpremultiply(uint32_t colour, uint32_t alpha) {
    if (alpha == 0) return colour;
    return std::min<uint32_t>(SAMPLE_MAX<T>, (colour * SAMPLE_MAX<T> + alpha / 2) / alpha);
}

using ColourTable = std::array<std::array<uint8_t, 4>, 256>;

// What the direct path reads: which samples hold the colour and the alpha.
struct DirectPlan {
    int colour_channels = 0;  // 1 (grey or palette index) or 3
    int alpha_channel = -1;   // sample index, or -1
    bool associated = false;  // alpha premultiplied in the file
    bool palette = false;
    ColourTable colours{};    // palette only
};

// Sample `c` of a row: contiguous rows interleave the samples; separate planes hold one each.
template <class T>
struct RowSamples {
    const T* channel[4];
    size_t step;
    uint32_t at(int c, uint32_t x) const { return channel[c][x * step]; }
};

template <class T>
void convert_row(const DirectPlan& plan, const RowSamples<T>& in, uint32_t width, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        if (plan.palette) {
            std::memcpy(out, plan.colours[in.at(0, x) & 0xFF].data(), 4);
            continue;
        }
        uint32_t colour[3];
        for (int c = 0; c < 3; ++c) colour[c] = in.at(plan.colour_channels == 3 ? c : 0, x);
        uint32_t alpha = SAMPLE_MAX<T>;
        if (plan.alpha_channel >= 0) {
            alpha = in.at(3, x);
            if (plan.associated) {
                for (uint32_t& value : colour) value = unpremultiply<T>(value, alpha);
            }
        }
        for (int c = 0; c < 3; ++c) out[c] = to_8bit<T>(colour[c]);
        out[3] = to_8bit<T>(alpha);
    }
}

ColourTable read_colormap(TIFF* tif) {
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        throw std::runtime_error("TIFF 调色板图像缺少颜色表");
    }
    // Some writers store 8-bit values in the 16-bit colormap; libtiff's own reader guesses the same.
    const bool eight_bit = std::all_of(red, red + 256, [](uint16_t v) { return v < 256; }) &&
                           std::all_of(green, green + 256, [](uint16_t v) { return v < 256; }) &&
                           std::all_of(blue, blue + 256, [](uint16_t v) { return v < 256; });
    const auto scale = [eight_bit](uint16_t v) {
        return eight_bit ? static_cast<uint8_t>(v) : to_8bit<uint16_t>(v);
    };
    ColourTable table;
    for (size_t i = 0; i < table.size(); ++i) table[i] = {scale(red[i]), scale(green[i]), scale(blue[i]), 255};
    return table;
}

struct TiffFields {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples_per_pixel = 1;
    uint16_t bits = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t sample_format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t first_extra = EXTRASAMPLE_UNSPECIFIED;  // kind of the first extra sample, if any
};

TiffFields read_fields(TIFF* tif) {
    TiffFields f;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples_per_pixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &f.sample_format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric)) {
        f.photometric = f.samples_per_pixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    uint16_t extra_count = 0;
    uint16_t* extra_kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) && extra_count > 0) {
        f.first_extra = extra_kinds[0];
    }
    return f;
}

// The direct path, when the image suits it.
std::optional<DirectPlan> plan_direct(TIFF* tif, const TiffFields& f) {
    if (TIFFIsTiled(tif) || (f.bits != 8 && f.bits != 16) || f.sample_format != SAMPLEFORMAT_UINT ||
        f.compression == COMPRESSION_OJPEG) {
        return std::nullopt;
    }
    DirectPlan plan;
    if (f.photometric == PHOTOMETRIC_MINISBLACK) {
        plan.colour_channels = 1;
    } else if (f.photometric == PHOTOMETRIC_RGB) {
        plan.colour_channels = 3;
    } else if (f.photometric == PHOTOMETRIC_PALETTE && f.bits == 8 && f.samples_per_pixel == 1) {
        plan.colour_channels = 1;
        plan.palette = true;
        plan.colours = read_colormap(tif);
        return plan;
    } else {
        return std::nullopt;
    }
    if (f.samples_per_pixel < plan.colour_channels) return std::nullopt;
    if (f.samples_per_pixel > plan.colour_channels &&
        (f.first_extra == EXTRASAMPLE_ASSOCALPHA || f.first_extra == EXTRASAMPLE_UNASSALPHA)) {
        plan.alpha_channel = plan.colour_channels;
        plan.associated = f.first_extra == EXTRASAMPLE_ASSOCALPHA;
    }
    return plan;
}

template <class T>
RowSamples<T> row_samples(const DirectPlan& plan, const TiffFields& f,
                          const std::vector<std::unique_ptr<uint8_t[]>>& buffers, size_t row_in_strip,
                          size_t scanline) {
    RowSamples<T> row{};
    const int used[4] = {0, plan.colour_channels == 3 ? 1 : 0, plan.colour_channels == 3 ? 2 : 0,
                         plan.alpha_channel >= 0 ? plan.alpha_channel : 0};
    for (int c = 0; c < 4; ++c) {
        if (f.planar == PLANARCONFIG_SEPARATE) {
            row.channel[c] = reinterpret_cast<const T*>(buffers[used[c]].get() + row_in_strip * scanline);
        } else {
            row.channel[c] = reinterpret_cast<const T*>(buffers[0].get() + row_in_strip * scanline) + used[c];
        }
    }
    row.step = f.planar == PLANARCONFIG_SEPARATE ? 1 : f.samples_per_pixel;
    return row;
}

// Reads strip after strip; returns the number of rows decoded before the data gave out.
uint32_t read_direct(TIFF* tif, const TiffFields& f, const DirectPlan& plan, RgbaImage& image) {
    uint32_t rows_per_strip = f.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    rows_per_strip = std::clamp<uint32_t>(rows_per_strip, 1, f.height);
    const tmsize_t strip_size = TIFFStripSize(tif);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (strip_size <= 0 || scanline <= 0) throw std::runtime_error("TIFF 条带大小无效");
    if (static_cast<uint64_t>(strip_size) > max_image_pixels() * 8) throw std::runtime_error("TIFF 条带过大");

    const bool separate = f.planar == PLANARCONFIG_SEPARATE;
    const int planes_used = separate ? (plan.alpha_channel >= 0 ? plan.alpha_channel + 1 : plan.colour_channels) : 1;
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    for (int p = 0; p < planes_used; ++p) {
        buffers.push_back(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(strip_size)));
    }
    const uint32_t strips_per_plane = (f.height - 1) / rows_per_strip + 1;
    for (uint32_t strip = 0; strip < strips_per_plane; ++strip) {
        throw_if_stopped();
        const uint32_t first_row = strip * rows_per_strip;
        const uint32_t rows = std::min(rows_per_strip, f.height - first_row);
        for (int p = 0; p < planes_used; ++p) {
            const uint32_t index = static_cast<uint32_t>(p) * strips_per_plane + strip;
            if (TIFFReadEncodedStrip(tif, index, buffers[p].get(), strip_size) < 0) return first_row;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* out = image.row(first_row + r);
            if (f.bits == 8) {
                convert_row(plan, row_samples<uint8_t>(plan, f, buffers, r, static_cast<size_t>(scanline)),
                            f.width, out);
            } else {
                convert_row(plan, row_samples<uint16_t>(plan, f, buffers, r, static_cast<size_t>(scanline)),
                            f.width, out);
            }
        }
    }
    return f.height;
}

// ---- Everything else, through libtiff's RGBA interface ----------------------------------------

PixelLayout layout_of(const TiffFields& f, bool has_alpha) {
    switch (f.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (f.bits == 1) return PixelLayout::bilevel;
            return has_alpha ? PixelLayout::grey_alpha : PixelLayout::grey;
        case PHOTOMETRIC_RGB: return has_alpha ? PixelLayout::rgba : PixelLayout::rgb;
        case PHOTOMETRIC_PALETTE: return PixelLayout::palette;
        case PHOTOMETRIC_SEPARATED: return PixelLayout::cmyk;
        default: return PixelLayout::other;
    }
}

struct RgbaInterface {
    TIFFRGBAImage image{};
    ~RgbaInterface() { TIFFRGBAImageEnd(&image); }
};

// The interface packs each pixel as 0xAABBGGRR, premultiplied.
void straighten_rows(RgbaImage& image, uint32_t rows, bool has_alpha) {
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < image.width(); ++x, p += 4) {
            if constexpr (std::endian::native == std::endian::big) {
                std::swap(p[0], p[3]);
                std::swap(p[1], p[2]);
            }
            if (has_alpha && p[3] != 255) {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(unpremultiply<uint8_t>(p[c], p[3]));
            }
        }
    }
}

DecodedImage read_through_rgba(TIFF* tif, const TiffFields& f, const TiffMessages& messages) {
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason)) throw std::runtime_error(with_library_words(UNSUPPORTED_LAYOUT, reason));
    RgbaInterface rgba;
    if (!TIFFRGBAImageBegin(&rgba.image, tif, 1, reason)) {
        throw std::runtime_error(with_library_words(UNSUPPORTED_LAYOUT, reason));
    }
    // Stored order, as the direct path: asked for the file's own orientation, the interface flips
    // nothing (it never transposes), and the tag is applied once for both paths.
    rgba.image.req_orientation = rgba.image.orientation;
    RgbaImage image(f.width, f.height);

    uint32_t band = f.height;
    if (TIFFIsTiled(tif)) {
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    }
    band = std::clamp<uint32_t>(band, 1, f.height);
    uint32_t rows_done = 0;
    while (rows_done < f.height) {
        throw_if_stopped();
        const uint32_t rows = std::min(band, f.height - rows_done);
        rgba.image.row_offset = static_cast<int>(rows_done);
        rgba.image.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.image, reinterpret_cast<uint32_t*>(image.row(rows_done)), f.width, rows)) {
            break;
        }
        rows_done += rows;
    }
    if (rows_done == 0) fail(messages, "TIFF 像素数据无法解码");
    const bool has_alpha = rgba.image.alpha != 0;
    straighten_rows(image, rows_done, has_alpha);
    clear_rows_from(image, rows_done);
    return {std::move(image), layout_of(f, has_alpha), missing_rows(f.height - rows_done)};
}

// ---- What the directory says beside the pixels --------------------------------------------------

std::optional<Resolution> stated_resolution(TIFF* tif) {
    float x = 0;
    float y = 0;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x)) return std::nullopt;
    if (!TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) y = x;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    switch (unit) {
        case RESUNIT_NONE: return resolution_of(x, y, ResolutionUnit::unknown);
        case RESUNIT_INCH: return resolution_of(x, y, ResolutionUnit::inch);
        case RESUNIT_CENTIMETER: return resolution_of(x, y, ResolutionUnit::centimetre);
        default: return std::nullopt;
    }
}

ImageMetadata stated_metadata(TIFF* tif) {
    ImageMetadata metadata{stated_resolution(tif), {}};
    uint32_t size = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &profile) && profile != nullptr) {
        keep_icc_profile(metadata, {static_cast<const uint8_t*>(profile), size});
    }
    return metadata;
}

Orientation stated_orientation(TIFF* tif) {
    uint16_t tag = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &tag);
    return orientation_from_tag(tag).value_or(Orientation::upright);
}

// Whether the file holds the data of the first row: of the first strip or tile, a whole row when
// it is stored uncompressed, at least a byte when compressed.
bool holds_first_row(TIFF* tif, const TiffFields& f, uint64_t file_size) {
    const uint64_t offset = TIFFGetStrileOffset(tif, 0);
    const uint64_t present = offset < file_size ? std::min<uint64_t>(TIFFGetStrileByteCount(tif, 0), file_size - offset) : 0;
    const tmsize_t row = TIFFIsTiled(tif) ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    const uint64_t needed = f.compression == COMPRESSION_NONE && row > 0 ? static_cast<uint64_t>(row) : 1;
    return present >= needed;
}

DecodedImage read_pixels(TIFF* tif, const TiffFields& fields, const TiffMessages& messages) {
    const std::optional<DirectPlan> plan = plan_direct(tif, fields);
    if (!plan) return read_through_rgba(tif, fields, messages);
    RgbaImage image(fields.width, fields.height);
    const uint32_t rows_done = read_direct(tif, fields, *plan, image);
    if (rows_done == 0) fail(messages, "TIFF 像素数据无法解码");
    clear_rows_from(image, rows_done);
    return {std::move(image), plan->palette ? PixelLayout::palette : layout_of(fields, plan->alpha_channel >= 0),
            missing_rows(fields.height - rows_done)};
}

DecodedImage read_tiff_from(TiffSource& source) {
    TiffMessages messages;
    TiffHandle tif = open_tiff(&source, &messages);
    const TiffFields fields = read_fields(tif.get());
    if (fields.width == 0 || fields.height == 0) throw std::runtime_error("TIFF 图像宽度或高度为零");
    check_image_size(fields.width, fields.height);
    if (!holds_first_row(tif.get(), fields, source.size())) throw no_first_row("TIFF");

    DecodedImage decoded = read_pixels(tif.get(), fields, messages);
    decoded.orientation = stated_orientation(tif.get());
    decoded.metadata = stated_metadata(tif.get());
    return decoded;
}

}  // namespace

DecodedImage read_tiff(std::span<const uint8_t> file) {
    MemorySource source(file);
    return read_tiff_from(source);
}

DecodedImage read_tiff_file(SourceFile file) {
    FileSource source(std::move(file));
    return read_tiff_from(source);
}

}  // namespace vitrell
