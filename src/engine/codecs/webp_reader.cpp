// WebP through libwebp. Still images decode incrementally straight into the RGBA raster, so a
// truncated file keeps the rows it holds. An animation yields its first frame, placed on a
// transparent canvas of the animation's size (over transparency, blending leaves the frame as is);
// a canvas more than eight times the area of all frames together is refused as incomplete.
// The container's EXIF chunk gives the orientation and the resolution, its ICCP chunk the colour
// profile. Data that ends before the first row of the image (or frame) is refused as incomplete;
// the raster is cleared only where the data left it unwritten, once decoding is over.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/exif.hpp"
#include "engine/codecs/icc_profile.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/incomplete_data.hpp"
#include "engine/image/image_limits.hpp"
#include "engine/image/partial_rows.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

using IncrementalDecoder = CHandle<WebPIDecoder, WebPIDelete>;
using Demuxer = CHandle<WebPDemuxer, WebPDemuxDelete>;

const char* INCOMPLETE_HEADER = "WebP 文件头不完整";

// Compressed bytes decoded between two looks at a stop request: a fraction of a second's work.
constexpr size_t STOP_CHECK_BYTES = size_t{256} << 10;

std::string status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "WebP 解码内存不足";
        case VP8_STATUS_INVALID_PARAM: return "WebP 解码参数无效";
        case VP8_STATUS_BITSTREAM_ERROR: return "WebP 数据损坏";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP 文件使用了不支持的特性";
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_NOT_ENOUGH_DATA: return INCOMPLETE_HEADER;
        default: return "WebP 解码失败（状态 " + std::to_string(static_cast<int>(status)) + "）";
    }
}

// Decodes one bitstream into a width x height window of a raster; returns the rows completed.
uint32_t decode_into(const uint8_t* data, size_t size, uint8_t* out, size_t stride, uint32_t width,
                     uint32_t height) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw std::runtime_error("WebP 解码器版本不符");
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * (height - 1) + size_t{width} * 4;

    IncrementalDecoder decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) throw std::runtime_error(status_text(VP8_STATUS_OUT_OF_MEMORY));
    // The data is handed over a piece more at a time, so that a stop is seen between pieces.
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t given = 0; status == VP8_STATUS_SUSPENDED && given < size;) {
        throw_if_stopped();
        given = std::min(size, given + STOP_CHECK_BYTES);
        status = WebPIUpdate(decoder.get(), data, given);
    }
    if (status == VP8_STATUS_OK) return height;
    int last_row = 0;
    const bool started = WebPIDecGetRGB(decoder.get(), &last_row, nullptr, nullptr, nullptr) != nullptr;
    if (status == VP8_STATUS_SUSPENDED && !started) throw std::runtime_error(INCOMPLETE_HEADER);
    if (status != VP8_STATUS_SUSPENDED && last_row <= 0) throw std::runtime_error(status_text(status));
    return static_cast<uint32_t>(std::max(last_row, 0));
}

// The demuxer of a file that may end early; nothing when not even its header is whole.
Demuxer partial_demuxer(const WebPData& data) {
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    Demuxer demux(WebPDemuxPartial(&data, &state));
    if (state < WEBP_DEMUX_PARSED_HEADER) demux.reset();
    return demux;
}

// The bytes of the container's first chunk of a kind; empty when there is none.
std::span<const uint8_t> chunk_bytes(const WebPDemuxer* demux, const char (&fourcc)[5]) {
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) return {};
    const std::span<const uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);  // the bytes stay: they point into the file
    return bytes;
}

// Orientation, resolution and colour profile from the container's chunks. A chunk that is damaged
// or cut off is passed over.
void read_chunks(const WebPDemuxer* demux, DecodedImage& decoded) {
    const std::span<const uint8_t> exif = chunk_bytes(demux, "EXIF");
    decoded.orientation = exif_orientation(exif).value_or(Orientation::upright);
    decoded.metadata.resolution = exif_resolution(exif);
    keep_icc_profile(decoded.metadata, chunk_bytes(demux, "ICCP"));
}

DecodedImage read_still(std::span<const uint8_t> file, const WebPBitstreamFeatures& features) {
    const auto width = static_cast<uint32_t>(features.width);
    const auto height = static_cast<uint32_t>(features.height);
    check_image_size(width, height);
    DecodedImage decoded{RgbaImage(width, height), features.has_alpha ? PixelLayout::rgba : PixelLayout::rgb, {}};
    RgbaImage& rgba = decoded.rgba;
    const uint32_t rows = decode_into(file.data(), file.size(), rgba.data(), rgba.row_bytes(), width, height);
    if (rows == 0) throw no_first_row("WebP");
    clear_rows_from(rgba, rows);
    decoded.truncation = missing_rows(height - rows);
    const WebPData data{file.data(), file.size()};
    if (const Demuxer demux = partial_demuxer(data)) read_chunks(demux.get(), decoded);
    return decoded;
}

// The pixels of every frame the file holds, each counted once however many times it is shown.
uint64_t frame_pixels(const WebPDemuxer* demux) {
    uint64_t pixels = 0;
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) return 0;
    do {
        pixels += uint64_t{static_cast<uint32_t>(frame.width)} * static_cast<uint32_t>(frame.height);
    } while (WebPDemuxNextFrame(&frame));
    WebPDemuxReleaseIterator(&frame);
    return pixels;
}

DecodedImage read_first_frame(std::span<const uint8_t> file, const WebPBitstreamFeatures& features) {
    const WebPData data{file.data(), file.size()};
    const Demuxer demux = partial_demuxer(data);
    if (!demux) throw std::runtime_error("WebP 动画文件头损坏");
    const uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    check_image_size(width, height);
    // A canvas far larger than all its frames together is a claim that no data backs.
    check_fillable_share("WebP", frame_pixels(demux.get()), uint64_t{width} * height, width, height);

    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) throw std::runtime_error("WebP 动画缺少第一帧");
    const auto x = static_cast<uint32_t>(frame.x_offset);
    const auto y = static_cast<uint32_t>(frame.y_offset);
    const auto frame_width = static_cast<uint32_t>(frame.width);
    const auto frame_height = static_cast<uint32_t>(frame.height);
    const bool covers_canvas = x == 0 && y == 0 && frame_width == width && frame_height == height;
    const bool inside = x <= width && y <= height && frame_width <= width - x && frame_height <= height - y;
    const WebPData fragment = frame.fragment;
    WebPDemuxReleaseIterator(&frame);
    if (!inside || frame_width == 0 || frame_height == 0) throw std::runtime_error("WebP 动画第一帧超出画布");

    // The canvas outside the frame is transparent, so such a frame gives real transparency.
    DecodedImage decoded{RgbaImage(width, height),
                         features.has_alpha || !covers_canvas ? PixelLayout::rgba : PixelLayout::rgb, {}};
    RgbaImage& canvas = decoded.rgba;
    const uint32_t rows = decode_into(fragment.bytes, fragment.size, canvas.pixel(x, y), canvas.row_bytes(),
                                      frame_width, frame_height);
    if (rows == 0) throw no_first_row("WebP");
    // Transparent around the frame's decoded rows: beside them, above, and below (rows the data
    // never reached included).
    for (uint32_t row = 0; row < height; ++row) {
        if (row < y || row >= y + rows) {
            std::memset(canvas.row(row), 0, canvas.row_bytes());
        } else {
            std::memset(canvas.row(row), 0, size_t{x} * 4);
            std::memset(canvas.pixel(x + frame_width, row), 0, size_t{width - x - frame_width} * 4);
        }
    }
    decoded.truncation = missing_rows(frame_height - rows);
    read_chunks(demux.get(), decoded);
    return decoded;
}

}  // namespace

DecodedImage read_webp(std::span<const uint8_t> file) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
    if (status != VP8_STATUS_OK) throw std::runtime_error(status_text(status));
    return features.has_animation ? read_first_frame(file, features) : read_still(file, features);
}

}  // namespace vitrell
