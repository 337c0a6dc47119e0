#include "engine/output/canvas_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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

RgbaImage resized(const RgbaImage& image, CanvasSize size) {
    RgbaImage result(size.width, size.height);
    const auto as_int = [](size_t value) { return static_cast<int>(value); };
    const int done = stbir_resize_uint8_srgb(image.data(), as_int(image.width()), as_int(image.height()),
                                             as_int(image.row_bytes()), result.data(), as_int(size.width),
                                             as_int(size.height), as_int(result.row_bytes()), 4, 3, 0);
    if (!done) throw std::bad_alloc();  // the resampler fails only for want of working memory
    return result;
}

RgbaImage fitted_into_canvas(const RgbaImage& image, CanvasSize canvas, bool enlarge) {
    const CanvasSize size = fitted_size(image.width(), image.height(), canvas, enlarge);
    const bool same_size = size == CanvasSize{image.width(), image.height()};
    RgbaImage scaled;
    if (!same_size) scaled = resized(image, size);
    const RgbaImage& content = same_size ? image : scaled;

    RgbaImage result(canvas.width, canvas.height);
    std::memset(result.data(), 0, result.byte_size());
    const uint32_t left = (result.width() - content.width()) / 2;
    const uint32_t top = (result.height() - content.height()) / 2;
    for (uint32_t y = 0; y < content.height(); ++y) {
        std::memcpy(result.pixel(left, top + y), content.row(y), content.row_bytes());
    }
    return result;
}

}  // namespace vitrell
