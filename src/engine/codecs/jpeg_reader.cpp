// JPEG through libjpeg-turbo, decoded straight into the RGBA raster. Grey and YCbCr/RGB come out
// as RGBA from the codec itself; CMYK and YCCK are decoded as CMYK into the same raster (also four
// bytes a pixel) and turned into RGB in place. Pixels come in stored order; the Exif orientation
// (APP1), the JFIF density and an ICC profile (APP2) are reported beside them.
// The codec fills data that ends early with grey: a file whose data cannot hold, or did not
// hold, its first row of blocks (or cannot hold an eighth of its blocks) is refused instead of
// decoded to the size its header claims.

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/exif.hpp"
#include "engine/codecs/icc_profile.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/incomplete_data.hpp"
#include "engine/codecs/jpeg_error_jump.hpp"
#include "engine/codecs/library_words.hpp"
#include "engine/image/image_limits.hpp"
#include "engine/image/partial_rows.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// A damaged progressive file can hold endless scans; far more than any real encoder writes.
constexpr int MAX_SCANS = 1000;

constexpr int EXIF_MARKER = JPEG_APP0 + 1;  // XMP shares it, under another prefix
constexpr int ICC_MARKER = JPEG_APP0 + 2;
constexpr unsigned int WHOLE_SEGMENT = 0xFFFF;
constexpr std::array<uint8_t, 6> EXIF_PREFIX = {'E', 'x', 'i', 'f', 0, 0};
// The identifier before each APP2 piece of a colour profile.
constexpr std::array<uint8_t, 12> ICC_PREFIX = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

struct JpegErrorManager {
    JpegErrorJump error_jump;    // first: the codec's err pointer is a pointer to the whole
    bool data_ended = false;     // the data, or the entropy-coded part, ended before the image did
    JDIMENSION rows_at_end = 0;  // rows output by then
    bool ended_in_first_row = false;  // within the first scan's first row of blocks
};

// Warnings (premature end of data, corrupt entropy data) are passed over: the codec fills in. The
// first early end (of the file, or at a marker such as the end of image) is noted, with the rows
// that came from real data.
void on_jpeg_message(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    const bool ended = cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER;
    if (level >= 0 || !ended || errors->data_ended) return;
    errors->data_ended = true;
    if (cinfo->is_decompressor) {
        const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
        errors->rows_at_end = decompress->output_scanline;
        errors->ended_in_first_row = decompress->input_scan_number <= 1 && decompress->input_iMCU_row == 0;
    }
}

// Called by the codec for every row it puts out and, while a file of several scans is read whole,
// for every row of blocks it takes in. A stop leaves the codec like an error (no exception may
// cross its frames); the caller throws once out.
void on_progress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    JpegErrorJump& error_jump = reinterpret_cast<JpegErrorManager*>(cinfo->err)->error_jump;
    if (stop_requested()) longjmp(error_jump.jump, 1);
    if (decompress->input_scan_number > MAX_SCANS) {
        std::snprintf(error_jump.message, sizeof error_jump.message, "JPEG 扫描数超过 %d，文件已损坏", MAX_SCANS);
        longjmp(error_jump.jump, 1);
    }
}

JpegErrorManager& errors_of(jpeg_decompress_struct* cinfo) {
    return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

// The only functions that setjmp; they own nothing with a destructor.
bool guarded_create(jpeg_decompress_struct* cinfo) {
    if (setjmp(errors_of(cinfo).error_jump.jump)) return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool guarded_read_header(jpeg_decompress_struct* cinfo, const uint8_t* data, size_t size) {
    if (setjmp(errors_of(cinfo).error_jump.jump)) return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(cinfo, EXIF_MARKER, WHOLE_SEGMENT);
    jpeg_save_markers(cinfo, ICC_MARKER, WHOLE_SEGMENT);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// The codec joins the APP2 chunks; a damaged set is only a warning and yields nothing.
bool guarded_read_icc(jpeg_decompress_struct* cinfo, JOCTET** profile, unsigned int* size) {
    if (setjmp(errors_of(cinfo).error_jump.jump)) return false;
    return jpeg_read_icc_profile(cinfo, profile, size) != 0;
}

bool guarded_start(jpeg_decompress_struct* cinfo) {
    if (setjmp(errors_of(cinfo).error_jump.jump)) return false;
    jpeg_start_decompress(cinfo);
    return true;
}

bool guarded_read_rows(jpeg_decompress_struct* cinfo, uint8_t* pixels, size_t row_bytes) {
    if (setjmp(errors_of(cinfo).error_jump.jump)) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + cinfo->output_scanline * row_bytes;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    return true;
}

class Decompressor {
public:
    Decompressor() {
        cinfo_.err = jumping_error_manager(errors_.error_jump);
        cinfo_.err->emit_message = on_jpeg_message;
        if (!guarded_create(&cinfo_)) fail();
        progress_.progress_monitor = on_progress;
        cinfo_.progress = &progress_;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct* get() { return &cinfo_; }
    [[noreturn]] void fail() const {
        throw_if_stopped();
        // Out of memory reads as such wherever it happens, not in the codec's words.
        if (errors_.error_jump.manager.msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
        throw std::runtime_error(with_library_words("JPEG 文件无法解码", errors_.error_jump.message));
    }
    bool data_ended_in_first_row() const { return errors_.data_ended && errors_.ended_in_first_row; }

    // How much of the image the data left out, judged once all rows are read.
    std::optional<Truncation> truncation(bool multiple_scans) const {
        if (cinfo_.output_scanline < cinfo_.output_height) {
            return missing_rows(cinfo_.output_height - cinfo_.output_scanline);
        }
        if (!errors_.data_ended) return std::nullopt;
        // A file of several scans is read whole before the first row comes out: an early end
        // there leaves later scans, and so detail, missing rather than rows.
        if (multiple_scans) return Truncation{0, true};
        return missing_rows(cinfo_.output_height - errors_.rows_at_end);
    }

private:
    JpegErrorManager errors_{};
    jpeg_decompress_struct cinfo_{};
    jpeg_progress_mgr progress_{};
};

// The MCUs of the first scan's rows of blocks: each is one interleaved MCU across all components,
// or, in a scan of one component, a block of that component, of which there are at least as many.
struct McuGrid {
    uint64_t per_row = 0;
    uint64_t rows = 0;
};

McuGrid mcu_grid(const jpeg_decompress_struct* cinfo) {
    const uint64_t mcu_width = uint64_t{8} * static_cast<uint64_t>(std::max(cinfo->max_h_samp_factor, 1));
    const uint64_t mcu_height = uint64_t{8} * static_cast<uint64_t>(std::max(cinfo->max_v_samp_factor, 1));
    return {(uint64_t{cinfo->image_width} + mcu_width - 1) / mcu_width,
            (uint64_t{cinfo->image_height} + mcu_height - 1) / mcu_height};
}

// Refuses, before anything is allocated, a file whose entropy-coded data left after the first
// scan's header cannot hold the first row of blocks, or an eighth of the image. A Huffman-coded
// scan that starts with the DC coefficients spends at least one bit on every MCU; an
// arithmetic-coded one or a scan of AC coefficients alone has no such floor.
void check_data_against_size(const jpeg_decompress_struct* cinfo) {
    const uint64_t bytes_left = cinfo->src->bytes_in_buffer;
    if (cinfo->arith_code || cinfo->Ss != 0) {
        if (bytes_left == 0) throw no_first_row("JPEG");
        return;
    }
    const McuGrid grid = mcu_grid(cinfo);
    if (bytes_left * 8 < grid.per_row) throw no_first_row("JPEG");
    check_fillable_share("JPEG", bytes_left * 8, grid.per_row * grid.rows, cinfo->image_width, cinfo->image_height);
}

// Adobe's writers store the inks inverted (255 = no ink); others store them plainly.
void cmyk_to_rgba(RgbaImage& image, uint32_t rows, bool inverted) {
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < image.width(); ++x, p += 4) {
            const unsigned k = inverted ? p[3] : 255u - p[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink_left = inverted ? p[c] : 255u - p[c];
                p[c] = static_cast<uint8_t>((ink_left * k + 127) / 255);
            }
            p[3] = 255;
        }
    }
}

// The orientation in the first APP1 segment that holds Exif.
Orientation exif_orientation_of(const jpeg_decompress_struct* cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr; marker = marker->next) {
        const std::span<const uint8_t> segment(marker->data, marker->data_length);
        if (marker->marker != EXIF_MARKER || segment.size() < EXIF_PREFIX.size() ||
            !std::equal(EXIF_PREFIX.begin(), EXIF_PREFIX.end(), segment.begin())) {
            continue;
        }
        return exif_orientation(segment).value_or(Orientation::upright);
    }
    return Orientation::upright;
}

void free_profile(JOCTET* profile) { std::free(profile); }

bool has_icc_segment(const jpeg_decompress_struct* cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr; marker = marker->next) {
        const std::span<const uint8_t> segment(marker->data, marker->data_length);
        if (marker->marker == ICC_MARKER && segment.size() >= ICC_PREFIX.size() &&
            std::equal(ICC_PREFIX.begin(), ICC_PREFIX.end(), segment.begin())) {
            return true;
        }
    }
    return false;
}

// A set of segments the codec cannot join is a profile dropped too.
void keep_embedded_icc_profile(jpeg_decompress_struct* cinfo, ImageMetadata& metadata) {
    JOCTET* joined = nullptr;
    unsigned int size = 0;
    const bool found = guarded_read_icc(cinfo, &joined, &size);
    const CHandle<JOCTET, free_profile> owned(joined);
    if (found && joined != nullptr) {
        keep_icc_profile(metadata, {joined, size});
    } else if (has_icc_segment(cinfo)) {
        metadata.dropped_profile = DroppedProfile::unusable;
    }
}

std::optional<Resolution> jfif_density(const jpeg_decompress_struct* cinfo) {
    if (!cinfo->saw_JFIF_marker) return std::nullopt;
    ResolutionUnit unit = ResolutionUnit::unknown;
    switch (cinfo->density_unit) {
        case 0: break;
        case 1: unit = ResolutionUnit::inch; break;
        case 2: unit = ResolutionUnit::centimetre; break;
        default: return std::nullopt;
    }
    return resolution_of(cinfo->X_density, cinfo->Y_density, unit);
}

}  // namespace

DecodedImage read_jpeg(std::span<const uint8_t> file) {
    Decompressor decompressor;
    jpeg_decompress_struct* cinfo = decompressor.get();
    if (!guarded_read_header(cinfo, file.data(), file.size())) decompressor.fail();
    // Asked while the codec is in the state this question needs; it cannot fail then.
    const bool multiple_scans = jpeg_has_multiple_scans(cinfo);
    const Orientation orientation = exif_orientation_of(cinfo);
    ImageMetadata metadata{jfif_density(cinfo), {}};
    keep_embedded_icc_profile(cinfo, metadata);
    check_image_size(cinfo->image_width, cinfo->image_height);
    check_data_against_size(cinfo);
    // Bounds the codec's own buffers (a progressive file keeps all coefficients) like the raster.
    cinfo->mem->max_memory_to_use =
        static_cast<long>(std::min<uint64_t>(max_image_pixels() * 8, static_cast<uint64_t>(LONG_MAX)));

    PixelLayout layout = PixelLayout::rgb;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        layout = PixelLayout::cmyk;
        cinfo->out_color_space = JCS_CMYK;
    } else {
        if (cinfo->jpeg_color_space == JCS_GRAYSCALE) layout = PixelLayout::grey;
        cinfo->out_color_space = JCS_EXT_RGBA;
    }
    if (!guarded_start(cinfo)) decompressor.fail();
    // A file of several scans has been read whole by now.
    if (decompressor.data_ended_in_first_row()) throw no_first_row("JPEG");
    if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
        cinfo->output_height != cinfo->image_height) {
        throw std::runtime_error("JPEG 无法转换为 RGBA");
    }

    DecodedImage decoded{RgbaImage(cinfo->output_width, cinfo->output_height), layout, {}, orientation,
                         std::move(metadata)};
    RgbaImage& rgba = decoded.rgba;
    // Truncated data is filled in by the codec (a warning); only a hard error stops early.
    if (!guarded_read_rows(cinfo, rgba.data(), rgba.row_bytes())) {
        throw_if_stopped();
        if (cinfo->output_scanline == 0) decompressor.fail();
        clear_rows_from(rgba, cinfo->output_scanline);
    }
    if (decompressor.data_ended_in_first_row()) throw no_first_row("JPEG");
    if (cmyk) cmyk_to_rgba(rgba, cinfo->output_scanline, cinfo->saw_Adobe_marker != 0);
    decoded.truncation = decompressor.truncation(multiple_scans);
    return decoded;
}

}  // namespace vitrell
