/*
 * Encodes RGBA images as still or animated WebP and adds metadata chunks to a finished file. Both
 * encoders share one configuration helper and wrap each image in an owner that frees its pixels.
 * The three public functions end alike: they copy the library's output buffer into a string,
 * release the buffer, and only then throw if a step failed, so that a failure does not leak it.
 */
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

WebPConfig encoder_config(bool lossless, int quality) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw std::runtime_error("WebPConfigInit failed");
    config.lossless = lossless ? 1 : 0;
    // In lossless mode libwebp takes quality as compression effort, not as loss.
    config.quality = static_cast<float>(quality);
    config.exact = 1;  // keep RGB under alpha 0, so lossless files read back bit-exact
    return config;
}

// Owns a WebPPicture filled from an RGBA image.
class Picture {
public:
    explicit Picture(const RgbaImage& image) {
        if (!WebPPictureInit(&picture_)) throw std::runtime_error("WebPPictureInit failed");
        // Has to be set before the import, which then fills the ARGB buffer instead of converting
        // to YUV. Lossless output depends on that.
        picture_.use_argb = 1;
        picture_.width = static_cast<int>(image.width());
        picture_.height = static_cast<int>(image.height());
        if (!WebPPictureImportRGBA(&picture_, image.data(), static_cast<int>(image.row_bytes()))) {
            // The destructor does not run when the constructor throws, so the picture is freed
            // here.
            WebPPictureFree(&picture_);
            throw std::runtime_error("WebPPictureImportRGBA failed");
        }
    }
    ~Picture() { WebPPictureFree(&picture_); }
    // A copy would free the same pixel buffer twice.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    WebPPicture* get() { return &picture_; }

private:
    WebPPicture picture_{};
};

}  // namespace

std::string make_webp(const RgbaImage& image, bool lossless, int quality) {
    const WebPConfig config = encoder_config(lossless, quality);
    Picture picture(image);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.get()->writer = WebPMemoryWrite;
    // WebPMemoryWrite appends to whatever custom_ptr names, so the writer must stay alive until
    // WebPEncode returns.
    picture.get()->custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, picture.get()) != 0;
    std::string bytes(reinterpret_cast<const char*>(writer.mem), encoded ? writer.size : 0);
    WebPMemoryWriterClear(&writer);
    if (!encoded) throw std::invalid_argument("make_webp: libwebp refused the image");
    return bytes;
}

std::string make_animated_webp(std::span<const RgbaImage> frames, bool lossless) {
    if (frames.empty()) throw std::invalid_argument("make_animated_webp: no frames");
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    // Keeps the encoder to the mode chosen by the lossless flag instead of letting it mix lossy
    // and lossless frames.
    options.allow_mixed = 0;
    // The first frame sets the canvas size.
    const std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> owner(
        WebPAnimEncoderNew(static_cast<int>(frames[0].width()), static_cast<int>(frames[0].height()), &options),
        &WebPAnimEncoderDelete);
    WebPAnimEncoder* encoder = owner.get();
    if (encoder == nullptr) throw std::runtime_error("WebPAnimEncoderNew failed");
    const WebPConfig config = encoder_config(lossless, 90);
    bool ok = true;
    int timestamp = 0;
    for (const RgbaImage& frame : frames) {
        Picture picture(frame);
        // After one failure no further frame is added, and the error is reported once the buffer
        // has been released.
        ok = ok && WebPAnimEncoderAdd(encoder, picture.get(), timestamp, &config);
        timestamp += 100;
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    // The null frame marks the end and gives the last frame its duration. Three frames start at 0,
    // 100 and 200 ms, and this call ends the animation at 300.
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
         WebPAnimEncoderAssemble(encoder, &assembled);
    std::string bytes(reinterpret_cast<const char*>(assembled.bytes), ok ? assembled.size : 0);
    WebPDataClear(&assembled);
    if (!ok) throw std::invalid_argument("make_animated_webp: libwebp refused the frames");
    return bytes;
}

std::string with_webp_chunks(const std::string& webp, std::string_view exif, std::string_view icc_profile) {
    const WebPData image{reinterpret_cast<const uint8_t*>(webp.data()), webp.size()};
    // The 1 makes the mux copy the data, so it does not depend on the caller's string.
    const std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&image, 1), &WebPMuxDelete);
    if (!mux) throw std::invalid_argument("with_webp_chunks: libwebpmux refused the file");
    const auto set_chunk = [&](const char* fourcc, std::string_view bytes) {
        const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        // Empty bytes count as success and leave the file's chunk of that name, if it has one,
        // untouched.
        return bytes.empty() || WebPMuxSetChunk(mux.get(), fourcc, &data, 1) == WEBP_MUX_OK;
    };
    if (!set_chunk("EXIF", exif) || !set_chunk("ICCP", icc_profile)) {
        throw std::invalid_argument("with_webp_chunks: libwebpmux refused a chunk");
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    const bool ok = WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
    std::string bytes(reinterpret_cast<const char*>(assembled.bytes), ok ? assembled.size : 0);
    WebPDataClear(&assembled);
    if (!ok) throw std::invalid_argument("with_webp_chunks: libwebpmux refused to assemble");
    return bytes;
}

}  // namespace vitrell::testing
