#include "engine/output/canvas_fit.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/image/row_bands.hpp"
#include "engine/output/placement.hpp"
#include "platform/stop_scope.hpp"

// The resampler of a maintained library rather than one of our own: it filters in linear light
// and weights colours by alpha, which is what keeps scaled edges clean.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

namespace vitrell {

CanvasSize fitted_size(uint32_t width, uint32_t height, CanvasSize canvas, bool enlarge) {
    const double scale = std::min(double(canvas.width) / width, double(canvas.height) / height);
    if (scale >= 1.0 && !enlarge) return {width, height};
    const auto side = [scale](uint32_t length, uint32_t limit) {
        return std::clamp(static_cast<uint32_t>(std::lround(length * scale)), 1u, limit);
    };
    return {side(width, canvas.width), side(height, canvas.height)};
}

// The resampler runs on bands of output rows, each placed by its offset in the whole output, so that
// a stop lands between bands. A band re-reads the few source rows its filter shares with the band
// before; at least MIN_RESAMPLED_BAND_ROWS rows keep that share small when each row costs many
// source rows (a large reduction).
constexpr uint32_t MIN_RESAMPLED_BAND_ROWS = 64;

RgbaImage resized(const RgbaImage& image, CanvasSize size) {
    RgbaImage result(size.width, size.height);
    const auto as_int = [](size_t value) { return static_cast<int>(value); };
    // The scales as the resampler works them out for the whole image, so that bands join seamlessly.
    const float x_scale = static_cast<float>(size.width) / static_cast<float>(image.width());
    const float y_scale = static_cast<float>(size.height) / static_cast<float>(image.height());
    const uint64_t source_rows_per_row = (uint64_t{image.height()} + size.height - 1) / size.height;
    const uint32_t band_rows = std::max(MIN_RESAMPLED_BAND_ROWS,
                                        rows_per_band(size.width + image.width() * source_rows_per_row));
    uint32_t rows = 0;
    for (uint32_t first = 0; first < size.height; first += rows) {
        throw_if_stopped();
        rows = std::min(band_rows, size.height - first);
        const int done = stbir_resize_subpixel(
            image.data(), as_int(image.width()), as_int(image.height()), as_int(image.row_bytes()), result.row(first),
            as_int(size.width), as_int(rows), as_int(result.row_bytes()), STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP,
            STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr, x_scale,
            y_scale, 0.0f, static_cast<float>(first));
        if (!done) throw std::bad_alloc();  // the resampler fails only for want of working memory
    }
    return result;
}

RgbaImage fitted_into_canvas(const RgbaImage& image, CanvasSize canvas, bool enlarge) {
    const CanvasSize size = fitted_size(image.width(), image.height(), canvas, enlarge);
    const bool same_size = size == CanvasSize{image.width(), image.height()};
    RgbaImage scaled;
    if (!same_size) scaled = resized(image, size);
    const RgbaImage& content = same_size ? image : scaled;

    RgbaImage result(canvas.width, canvas.height);
    place_on_clear(result, content, PixelRect{0, 0, content.width(), content.height()},
                   (result.width() - content.width()) / 2, (result.height() - content.height()) / 2);
    return result;
}

}  // namespace vitrell
