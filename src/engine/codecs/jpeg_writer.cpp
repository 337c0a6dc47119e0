// JPEG through libjpeg-turbo, compressed straight from the RGBA raster (the codec skips the fourth
// byte of each pixel) into memory, then written whole.

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/jpeg_error_jump.hpp"
#include "engine/codecs/library_words.hpp"
#include "engine/codecs/lossy_quality.hpp"
#include "engine/codecs/icc_profile.hpp"
#include "engine/codecs/own_mark.hpp"
#include "platform/atomic_file.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// From this quality up the chroma keeps every pixel (4:4:4): at that level the halved chroma of
// 4:2:0 is the loss one sees first, on coloured edges. Below it, halving both ways saves more.
constexpr int FULL_CHROMA_FROM = 90;
constexpr size_t FIRST_BUFFER_BYTES = size_t{64} * 1024;

// The compressed bytes gathered in a vector that doubles when full. Nothing may unwind through
// libjpeg, so a failed allocation becomes the codec's own out-of-memory error.
struct VectorDestination {
    jpeg_destination_mgr manager;  // first: the codec's dest pointer is a pointer to the whole
    std::vector<uint8_t> bytes;

    static VectorDestination& of(j_compress_ptr cinfo) { return *reinterpret_cast<VectorDestination*>(cinfo->dest); }

    static void start(j_compress_ptr cinfo) { of(cinfo).grow_to(cinfo, FIRST_BUFFER_BYTES); }
    static boolean on_full(j_compress_ptr cinfo) {
        VectorDestination& destination = of(cinfo);
        destination.grow_to(cinfo, destination.bytes.size() * 2);
        return TRUE;
    }
    static void finish(j_compress_ptr cinfo) {
        VectorDestination& destination = of(cinfo);
        destination.bytes.resize(destination.bytes.size() - destination.manager.free_in_buffer);
    }

    // Everything in the vector so far is written; the codec goes on in the space added after it.
    void grow_to(j_compress_ptr cinfo, size_t size) {
        const size_t written = bytes.size();
        bool grown = false;
        try {
            bytes.resize(size);
            grown = true;
        } catch (const std::exception&) {
        }
        if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        manager.next_output_byte = bytes.data() + written;
        manager.free_in_buffer = bytes.size() - written;
    }
};

// JFIF's density: 0 for an aspect ratio only, 1 per inch, 2 per centimetre.
UINT8 density_unit(ResolutionUnit unit) {
    switch (unit) {
        case ResolutionUnit::inch: return 1;
        case ResolutionUnit::centimetre: return 2;
        case ResolutionUnit::unknown: break;
    }
    return 0;
}

UINT16 density_of(double value) { return static_cast<UINT16>(std::clamp(std::round(value), 1.0, 65535.0)); }

struct JpegSettings {
    int quality;
    const ImageMetadata& metadata;
};

JpegErrorJump& error_jump_of(jpeg_compress_struct* cinfo) { return *reinterpret_cast<JpegErrorJump*>(cinfo->err); }

// The codec's progress manager (first, so that the codec's pointer to it is one to the whole) and
// the count of thousandths of the encoding done that it feeds.
struct CompressProgress {
    jpeg_progress_mgr manager{};
    WriteProgressCounter thousandths;
};

// Called by the codec for every row it takes and every row of blocks it writes out, in each of its
// passes. A stop leaves the codec like an error (no exception may cross its frames); the caller
// throws once out.
void report_unless_stopped(j_common_ptr cinfo) {
    if (stop_requested()) std::longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1);
    auto& progress = *reinterpret_cast<CompressProgress*>(cinfo->progress);
    const jpeg_progress_mgr& codec = progress.manager;
    if (codec.total_passes <= 0 || codec.pass_limit <= 0) return;
    const long done = (codec.completed_passes * 1000L + codec.pass_counter * 1000L / codec.pass_limit) / codec.total_passes;
    progress.thousandths.reach(static_cast<uint64_t>(std::max(done, 0L)));
}

// The only functions that setjmp; they own nothing with a destructor.
bool guarded_create(jpeg_compress_struct* cinfo) {
    if (setjmp(error_jump_of(cinfo).jump)) return false;
    jpeg_create_compress(cinfo);
    return true;
}

bool guarded_compress(jpeg_compress_struct* cinfo, const RgbaImage& image, const JpegSettings& settings) {
    if (setjmp(error_jump_of(cinfo).jump)) return false;
    cinfo->image_width = image.width();
    cinfo->image_height = image.height();
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, settings.quality, TRUE);
    cinfo->optimize_coding = TRUE;
    if (settings.quality >= FULL_CHROMA_FROM) {
        cinfo->comp_info[0].h_samp_factor = 1;
        cinfo->comp_info[0].v_samp_factor = 1;
    }
    if (const std::optional<Resolution>& resolution = settings.metadata.resolution) {
        cinfo->density_unit = density_unit(resolution->unit);
        cinfo->X_density = density_of(resolution->x);
        cinfo->Y_density = density_of(resolution->y);
    }
    jpeg_start_compress(cinfo, TRUE);
    jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(SOFTWARE_NAME.data()),
                      static_cast<unsigned int>(SOFTWARE_NAME.size()));
    const std::vector<uint8_t>& profile = settings.metadata.icc_profile;
    if (!profile.empty() && profile.size() <= LARGEST_ICC_PROFILE) {
        jpeg_write_icc_profile(cinfo, profile.data(), static_cast<unsigned int>(profile.size()));
    }
    while (cinfo->next_scanline < cinfo->image_height) {
        // The codec only reads the rows it is given, despite the type.
        JSAMPROW row = const_cast<uint8_t*>(image.row(cinfo->next_scanline));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

class Compressor {
public:
    Compressor(const fs::path& destination, const WriteProgress& progress)
        : destination_(destination), progress_{.thousandths = WriteProgressCounter(progress, 1000)} {
        cinfo_.err = jumping_error_manager(errors_);
        if (!guarded_create(&cinfo_)) fail();
        output_.manager.init_destination = VectorDestination::start;
        output_.manager.empty_output_buffer = VectorDestination::on_full;
        output_.manager.term_destination = VectorDestination::finish;
        cinfo_.dest = &output_.manager;
        progress_.manager.progress_monitor = report_unless_stopped;
        cinfo_.progress = &progress_.manager;
    }
    ~Compressor() { jpeg_destroy_compress(&cinfo_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    std::vector<uint8_t> compress(const RgbaImage& image, const JpegSettings& settings) {
        if (!guarded_compress(&cinfo_, image, settings)) fail();
        progress_.thousandths.finish();
        return std::move(output_.bytes);
    }

private:
    [[noreturn]] void fail() const {
        throw_if_stopped();
        throw std::runtime_error(path_to_utf8(destination_) + ": " +
                                 with_library_words("JPEG 编码失败", errors_.message));
    }

    const fs::path& destination_;
    JpegErrorJump errors_{};
    VectorDestination output_{};
    jpeg_compress_struct cinfo_{};
    CompressProgress progress_;
};

}  // namespace

void write_jpeg(const WriteRequest& request) {
    const RgbaImage& image = request.image;
    const std::string destination = path_to_utf8(request.destination);
    if (image.empty()) throw std::runtime_error(destination + ": JPEG 图像的宽度和高度不能为零");
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error(destination + ": 图像尺寸超出 JPEG 的上限（" + std::to_string(JPEG_MAX_DIMENSION) +
                                 " 像素）");
    }
    const JpegSettings settings{checked_quality(request.quality.value_or(DEFAULT_JPEG_QUALITY), request.destination),
                                request.metadata};
    Compressor compressor(request.destination, request.progress);
    write_file_atomically(request.destination, compressor.compress(image, settings));
}

}  // namespace vitrell
