// WebP through libwebp's encoder, in the extended container assembled by libwebpmux: the EXIF
// chunk names the software (and states a resolution), the ICCP chunk holds a colour profile.

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/exif_writer.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/lossy_quality.hpp"
#include "platform/atomic_file.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// libwebp's lossless effort, 0 to 9. Measured on cut-outs of photos and clip art: 9 saves 0.2 to
// 3 % of 6's bytes at six to ten times its time; 5 is up to 5 % larger on photos.
constexpr int LOSSLESS_LEVEL = 6;
// The lossless effort for fast compression. Measured on JPEG photographs and a gradient wallpaper:
// 1 takes 0.29 to 0.37 of 6's CPU for 0 to 8 % more bytes; 0 takes a tenth but adds up to 80 %.
constexpr int FAST_LOSSLESS_LEVEL = 1;
// The lossy encoder's effort, 0 to 6: libwebp's own default, a fair trade of size against time.
constexpr int LOSSY_METHOD = 4;

using Mux = CHandle<WebPMux, WebPMuxDelete>;

[[noreturn]] void fail(const fs::path& destination, const std::string& reason) {
    throw std::runtime_error(path_to_utf8(destination) + ": " + reason);
}

using Picture = CStruct<WebPPicture, WebPPictureFree>;
using EncodedBytes = CStruct<WebPMemoryWriter, WebPMemoryWriterClear>;
using AssembledBytes = CStruct<WebPData, WebPDataClear>;

std::string encoding_error_text(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "WebP 编码内存不足";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "WebP 数据超出格式的上限";
        default: return "WebP 编码失败（错误 " + std::to_string(static_cast<int>(error)) + "）";
    }
}

WebPConfig encoder_config(const WriteRequest& request) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw std::runtime_error("WebP 编码器版本不符");
    if (request.quality) {
        config.quality = static_cast<float>(checked_quality(*request.quality, request.destination));
        config.method = LOSSY_METHOD;
        config.alpha_compression = 1;
        config.alpha_quality = 100;  // the alpha lossless: a cut-out's edge is what it is made for
    } else if (!WebPConfigLosslessPreset(
                   &config, request.compression == Compression::fast ? FAST_LOSSLESS_LEVEL : LOSSLESS_LEVEL)) {
        throw std::runtime_error("WebP 编码参数无效");
    }
    // The colour under a fully transparent pixel is never seen; the encoder may pick the cheapest.
    config.exact = 0;
    if (!WebPValidateConfig(&config)) throw std::runtime_error("WebP 编码参数无效");
    return config;
}

// Called by the encoder as it goes, with the percentage done (`user_data` counts it); a stop makes
// it give up (the caller then throws).
int report_unless_stopped(int percent, const WebPPicture* picture) {
    if (stop_requested()) return 0;
    static_cast<WriteProgressCounter*>(picture->user_data)->reach(static_cast<uint64_t>(std::max(percent, 0)));
    return 1;
}

void encode_bitstream(const WriteRequest& request, EncodedBytes& encoded) {
    const RgbaImage& image = request.image;
    if (image.empty()) fail(request.destination, "WebP 图像的宽度和高度不能为零");
    if (image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION) {
        fail(request.destination, "图像尺寸超出 WebP 的上限（" + std::to_string(WEBP_MAX_DIMENSION) + " 像素）");
    }
    const WebPConfig config = encoder_config(request);
    Picture picture;
    WebPPicture* p = picture.get();
    if (!WebPPictureInit(p)) throw std::runtime_error("WebP 编码器版本不符");
    p->use_argb = config.lossless;
    p->width = static_cast<int>(image.width());
    p->height = static_cast<int>(image.height());
    if (!WebPPictureImportRGBA(p, image.data(), static_cast<int>(image.row_bytes()))) {
        fail(request.destination, encoding_error_text(p->error_code));
    }
    WebPMemoryWriterInit(encoded.get());
    p->writer = WebPMemoryWrite;
    p->custom_ptr = encoded.get();
    WriteProgressCounter percent(request.progress, 100);
    p->user_data = &percent;
    p->progress_hook = report_unless_stopped;
    if (!WebPEncode(&config, p)) {
        throw_if_stopped();
        fail(request.destination, encoding_error_text(p->error_code));
    }
    percent.finish();
}

// The extended container: the bitstream with the chunks that carry the metadata.
void assemble(const WebPData& bitstream, const std::vector<uint8_t>& exif,
              const std::vector<uint8_t>& icc_profile, AssembledBytes& assembled, const fs::path& destination) {
    const Mux mux(WebPMuxNew());
    if (!mux) fail(destination, "WebP 编码内存不足");
    const WebPData exif_data{exif.data(), exif.size()};
    const WebPData icc_data{icc_profile.data(), icc_profile.size()};
    const bool set = WebPMuxSetImage(mux.get(), &bitstream, 0) == WEBP_MUX_OK &&
                     WebPMuxSetChunk(mux.get(), "EXIF", &exif_data, 0) == WEBP_MUX_OK &&
                     (icc_profile.empty() || WebPMuxSetChunk(mux.get(), "ICCP", &icc_data, 0) == WEBP_MUX_OK);
    if (!set || WebPMuxAssemble(mux.get(), assembled.get()) != WEBP_MUX_OK) {
        fail(destination, "WebP 元数据无法写入");
    }
}

// Only a resolution in a real unit: a bare aspect ratio means nothing to the programs that read it.
std::vector<uint8_t> exif_of(const ImageMetadata& metadata) {
    const std::optional<Resolution>& resolution = metadata.resolution;
    if (!resolution || resolution->unit == ResolutionUnit::unknown) return exif_for_output(std::nullopt);
    return exif_for_output(resolution);
}

}  // namespace

void write_webp(const WriteRequest& request) {
    EncodedBytes encoded;
    encode_bitstream(request, encoded);
    const WebPData bitstream{encoded.get()->mem, encoded.get()->size};
    AssembledBytes assembled;
    assemble(bitstream, exif_of(request.metadata), request.metadata.icc_profile, assembled, request.destination);
    write_file_atomically(request.destination, {assembled.get()->bytes, assembled.get()->size});
}

}  // namespace vitrell
