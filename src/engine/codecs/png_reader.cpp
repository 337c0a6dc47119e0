// PNG through libpng's progressive reader: the file is fed in one piece and every row lands in
// the RGBA raster as soon as it is complete, so data that ends early (or turns bad) after the
// header keeps every finished row, and the image says how much never arrived. libpng's
// transformations expand every layout and depth to RGBA.
// A non-interlaced file whose image data is intact has it inflated in one go beforehand
// (png_image_data.hpp), and libpng gets the same file with that data stored uncompressed.
// A file whose image data cannot hold even the first row, or an eighth of the image, is refused
// before the raster is allocated, and so is one whose data yields no row, whatever size the header
// claims.
// An interlaced file cut short shows its finished passes the way a progressive display does:
// each received pixel also fills the block that later passes would refine; rows that no pass
// reached stay transparent black.
// The resolution (pHYs), the colour profile (iCCP) and the orientation (eXIf) are reported beside
// the pixels; libpng drops such a chunk when it is damaged, and a profile dropped is said.

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>

#include "engine/codecs/exif.hpp"
#include "engine/codecs/icc_profile.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/incomplete_data.hpp"
#include "engine/codecs/library_words.hpp"
#include "engine/codecs/png_image_data.hpp"
#include "engine/image/image_limits.hpp"
#include "engine/image/partial_rows.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// Shared with libpng's callbacks, which run inside png_process_data.
constexpr std::array<png_byte, 5> EXIF_CHUNK = {'e', 'X', 'I', 'f', '\0'};

struct PngProgress {
    uint64_t most_row_bytes = 0;          // what the file's image data can inflate to at most
    std::optional<DecodedImage> decoded;  // set once the header is read and the size accepted
    bool interlaced = false;
    uint32_t rows_done = 0;        // non-interlaced: rows finished, in order
    bool any_row = false;          // interlaced: some pass delivered a row
    bool all_passes_done = false;  // interlaced: the seventh pass was finished
    bool out_of_memory = false;    // the raster could not be had: thrown as such once out of libpng
    char error[256] = {};
    bool error_is_libpngs = false;  // the error is libpng's own words, else ours
    bool profile_refused = false;   // libpng warned about the iCCP chunk: damaged or too large

    // The error as the user reads it.
    [[nodiscard]] std::string error_text() const {
        return error_is_libpngs ? with_library_words("PNG 文件无法解码", error) : std::string(error);
    }
};

PngProgress& progress_of(png_structp png) { return *static_cast<PngProgress*>(png_get_progressive_ptr(png)); }

void on_png_error(png_structp png, png_const_charp message) {
    auto* progress = static_cast<PngProgress*>(png_get_error_ptr(png));
    std::snprintf(progress->error, sizeof progress->error, "%s", message);
    progress->error_is_libpngs = true;
    png_longjmp(png, 1);
}

// libpng names the chunk first in a warning about one.
void on_png_warning(png_structp png, png_const_charp message) {
    if (std::string_view(message).starts_with("iCCP")) {
        static_cast<PngProgress*>(png_get_error_ptr(png))->profile_refused = true;
    }
}

PixelLayout layout_of(int color_type, int bit_depth) {
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY: return bit_depth == 1 ? PixelLayout::bilevel : PixelLayout::grey;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return PixelLayout::grey_alpha;
        case PNG_COLOR_TYPE_PALETTE: return PixelLayout::palette;
        case PNG_COLOR_TYPE_RGB_ALPHA: return PixelLayout::rgba;
        default: return PixelLayout::rgb;
    }
}

// Every chunk before the image data has been read when the header callback runs.
ImageMetadata metadata_of(png_structp png, png_infop info, bool profile_refused) {
    ImageMetadata metadata;
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
        // Pixels per metre are kept per centimetre, a unit the other formats share, exactly.
        metadata.resolution = unit == PNG_RESOLUTION_METER
                                  ? resolution_of(x / 100.0, y / 100.0, ResolutionUnit::centimetre)
                                  : resolution_of(x, y, ResolutionUnit::unknown);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &size) != 0 && profile != nullptr) {
        keep_icc_profile(metadata, {profile, size});
    } else if (profile_refused) {
        metadata.dropped_profile = DroppedProfile::unusable;
    }
    return metadata;
}

// The eXIf chunk's orientation, wherever the chunk stood; upright without one. libpng's progressive
// reader leaves eXIf to its handling of unknown chunks, which keeps it (PngReadStruct); a libpng
// that reads the chunk itself answers png_get_eXIf_1.
Orientation stated_orientation(png_structp png, png_infop info) {
    std::span<const uint8_t> exif;
#ifdef PNG_eXIf_SUPPORTED
    png_uint_32 size = 0;
    png_bytep data = nullptr;
    if (png_get_eXIf_1(png, info, &size, &data) != 0 && data != nullptr) exif = {data, size};
#endif
#ifdef PNG_STORE_UNKNOWN_CHUNKS_SUPPORTED
    png_unknown_chunkp unknown = nullptr;
    const int count = png_get_unknown_chunks(png, info, &unknown);
    for (int i = 0; i < count && exif.empty(); ++i) {
        if (std::memcmp(unknown[i].name, EXIF_CHUNK.data(), 4) == 0) exif = {unknown[i].data, unknown[i].size};
    }
#endif
    static_cast<void>(png);
    static_cast<void>(info);
    return exif_orientation(exif).value_or(Orientation::upright);
}

// The filtered bytes of a row `columns` wide: its filter byte and its packed pixels.
uint64_t filtered_row_bytes(png_structp png, png_infop info, uint64_t columns) {
    const uint64_t bits_per_pixel = uint64_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
    return 1 + (columns * bits_per_pixel + 7) / 8;
}

// The filtered bytes of the first row the data delivers: the first pass's for an interlaced file.
uint64_t first_row_bytes(png_structp png, png_infop info) {
    const uint64_t width = png_get_image_width(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return filtered_row_bytes(png, info, interlaced ? (width + 7) / 8 : width);
}

// The filtered bytes of the whole image, counted without interlacing (whose passes take a few
// more filter bytes).
uint64_t image_row_bytes(png_structp png, png_infop info) {
    return png_get_image_height(png, info) * filtered_row_bytes(png, info, png_get_image_width(png, info));
}

// Allocates the raster and copies the metadata; returns an error text instead of throwing, as
// libpng's frames are C.
bool start_image(PngProgress& progress, png_structp png, png_infop info, uint32_t width, uint32_t height,
                 PixelLayout layout) {
    try {
        check_image_size(width, height);
        if (progress.most_row_bytes < first_row_bytes(png, info)) throw no_first_row("PNG");
        check_fillable_share("PNG", progress.most_row_bytes, image_row_bytes(png, info), width, height);
        progress.decoded.emplace(
            DecodedImage{RgbaImage(width, height), layout, {}, Orientation::upright, metadata_of(png, info, progress.profile_refused)});
        return true;
    } catch (const std::bad_alloc&) {
        progress.out_of_memory = true;
        return false;
    } catch (const std::exception& error) {
        std::snprintf(progress.error, sizeof progress.error, "%s", error.what());
        return false;
    }
}

void on_header(png_structp png, png_infop info) {
    PngProgress& progress = progress_of(png);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const PixelLayout layout = layout_of(png_get_color_type(png, info), png_get_bit_depth(png, info));
    if (!start_image(progress, png, info, width, height, layout)) png_longjmp(png, 1);

    png_set_expand(png);  // palette -> RGB, grey below 8 bits -> 8 bits, tRNS -> alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is there already
    progress.interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) {
        std::snprintf(progress.error, sizeof progress.error, "%s", "PNG 无法转换为 RGBA");
        png_longjmp(png, 1);
    }
    // Passes fill the rows in blocks; rows a short file never reaches must be transparent.
    if (progress.interlaced) clear_rows_from(progress.decoded->rgba, 0);
}

void on_row(png_structp png, png_bytep new_row, png_uint_32 row_number, int) {
    // No exception may cross libpng's frames: a stop leaves them like an error, and the caller
    // throws once out.
    if (stop_requested()) png_longjmp(png, 1);
    PngProgress& progress = progress_of(png);
    RgbaImage& rgba = progress.decoded->rgba;
    if (new_row == nullptr || row_number >= rgba.height()) return;
    if (progress.interlaced) {
        png_progressive_combine_row(png, rgba.row(row_number), new_row);
        progress.any_row = true;
    } else {
        std::memcpy(rgba.row(row_number), new_row, rgba.row_bytes());
        progress.rows_done = row_number + 1;
    }
}

void on_end(png_structp, png_infop) {}

// The only function that setjmps; it owns nothing with a destructor.
bool guarded_process(png_structp png, png_infop info, std::span<const uint8_t> bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_process_data(png, info, const_cast<png_bytep>(bytes.data()), bytes.size());
    return true;
}

// A damaged ancillary chunk is dropped; only critical chunks must be intact.
void check_chunk_crcs(png_structp png) { png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD); }

// The file up to its first IDAT chunk, the inflated rows as stored blocks, then the rest of the file.
bool process_with_inflated_rows(png_structp png, png_infop info, std::span<const uint8_t> file,
                                InflatedImageData& inflated) {
    if (!guarded_process(png, info, file.first(inflated.idat_begin))) return false;
    // The IDAT chunks' CRCs and the stream's Adler-32 were checked on inflating, and the stored
    // copy carries correct ones of its own: libpng and zlib need not compute them again.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_WARN_DISCARD);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    const bool fed = feed_as_stored_idat_chunks(
        inflated.rows, [&](std::span<const uint8_t> piece) { return guarded_process(png, info, piece); });
    check_chunk_crcs(png);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_OFF);
    return fed && guarded_process(png, info, file.subspan(inflated.idat_end));
}

class PngReadStruct {
public:
    explicit PngReadStruct(PngProgress* progress) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, progress, on_png_error, on_png_warning);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
        if (png_ == nullptr || info_ == nullptr) {
            png_destroy_read_struct(&png_, &info_, nullptr);
            throw std::bad_alloc();
        }
        png_set_progressive_read_fn(png_, progress, on_header, on_row, on_end);
        png_set_benign_errors(png_, 1);
        // The size limit is check_image_size's: libpng's default of a million pixels per side would
        // refuse valid wide images and answer absurd claims with its own, vaguer message.
        png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        // Profiles up to the limit every format shares; libpng's own is half of it.
        png_set_chunk_malloc_max(png_, LARGEST_ICC_PROFILE);
#ifdef PNG_HANDLE_AS_UNKNOWN_SUPPORTED
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_ALWAYS, EXIF_CHUNK.data(), 1);
#endif
        check_chunk_crcs(png_);
    }
    ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

DecodedImage read_png(std::span<const uint8_t> file) {
    PngProgress progress;
    progress.most_row_bytes = most_row_bytes_in_file(file);
    {
        PngReadStruct reader(&progress);
        std::optional<InflatedImageData> inflated = inflate_png_image_data(file);
        const bool complete = inflated ? process_with_inflated_rows(reader.png(), reader.info(), file, *inflated)
                                       : guarded_process(reader.png(), reader.info(), file);
        // libpng counts the passes on past the last one (the seventh) once every row is in.
        progress.all_passes_done = png_get_current_pass_number(reader.png()) >= 7;
        if (!complete) throw_if_stopped();
        if (progress.out_of_memory) throw std::bad_alloc();
        if (!progress.decoded) {
            throw std::runtime_error(complete ? std::string("PNG 文件头不完整") : progress.error_text());
        }
        // Data that simply ran out leaves libpng waiting for more, without an error.
        if (!(progress.interlaced ? progress.any_row : progress.rows_done > 0)) {
            throw no_first_row("PNG", complete ? std::string_view() : std::string_view(progress.error));
        }
        progress.decoded->orientation = stated_orientation(reader.png(), reader.info());
    }
    DecodedImage& decoded = *progress.decoded;
    if (progress.interlaced) {
        if (!progress.all_passes_done) decoded.truncation = Truncation{0, true};
    } else {
        // Non-interlaced rows arrive in order; whatever follows the last one never arrived.
        clear_rows_from(decoded.rgba, progress.rows_done);
        decoded.truncation = missing_rows(decoded.rgba.height() - progress.rows_done);
    }
    return std::move(decoded);
}

}  // namespace vitrell
