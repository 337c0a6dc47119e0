#include "engine/output/visible_bounds.hpp"

#include <algorithm>
#include <cstring>

namespace vitrell {

namespace {

bool row_has_visible(const RgbaImage& image, uint32_t y) {
    const uint8_t* pixel = image.row(y);
    for (uint32_t x = 0; x < image.width(); ++x, pixel += 4) {
        if (pixel[3] != 0) return true;
    }
    return false;
}

}  // namespace

std::optional<PixelRect> visible_bounds(const RgbaImage& image) {
    uint32_t top = 0;
    while (top < image.height() && !row_has_visible(image, top)) ++top;
    if (top == image.height()) return std::nullopt;
    uint32_t bottom = image.height();
    while (!row_has_visible(image, bottom - 1)) --bottom;

    uint32_t left = image.width();
    uint32_t right = 0;
    for (uint32_t y = top; y < bottom; ++y) {
        const uint8_t* row = image.row(y);
        // Only the columns outside the rectangle found so far can widen it.
        for (uint32_t x = 0; x < left; ++x) {
            if (row[size_t{x} * 4 + 3] != 0) {
                left = x;
                break;
            }
        }
        for (uint32_t x = image.width(); x > right; --x) {
            if (row[size_t{x - 1} * 4 + 3] != 0) {
                right = x;
                break;
            }
        }
    }
    return PixelRect{left, top, right - left, bottom - top};
}

RgbaImage trimmed_to_content(RgbaImage image, Margin margin) {
    const std::optional<PixelRect> bounds = visible_bounds(image);
    if (!bounds) return image;
    const uint64_t longer_side = std::max(bounds->width, bounds->height);
    const uint64_t pad = margin.percent ? (longer_side * margin.amount + 50) / 100 : margin.amount;
    // RgbaImage refuses a size beyond the image limits, so a huge margin fails as any huge image does.
    const auto side = [pad](uint32_t content) {
        const uint64_t total = content + 2 * pad;
        return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    };
    RgbaImage result(side(bounds->width), side(bounds->height));
    std::memset(result.data(), 0, result.byte_size());
    const auto offset = static_cast<uint32_t>(std::min<uint64_t>(pad, UINT32_MAX));
    for (uint32_t y = 0; y < bounds->height; ++y) {
        std::memcpy(result.pixel(offset, offset + y), image.pixel(bounds->left, bounds->top + y),
                    size_t{bounds->width} * 4);
    }
    return result;
}

RgbaImage centred_on_content(RgbaImage image) {
    const std::optional<PixelRect> bounds = visible_bounds(image);
    if (!bounds) return image;
    const uint32_t left = (image.width() - bounds->width) / 2;
    const uint32_t top = (image.height() - bounds->height) / 2;
    if (left == bounds->left && top == bounds->top) return image;
    // Moved in place, rows in the order that never overwrites one still to move.
    const size_t content_bytes = size_t{bounds->width} * 4;
    const bool downwards = top > bounds->top;
    for (uint32_t i = 0; i < bounds->height; ++i) {
        const uint32_t y = downwards ? bounds->height - 1 - i : i;
        std::memmove(image.pixel(left, top + y), image.pixel(bounds->left, bounds->top + y), content_bytes);
    }
    const size_t line_bytes = size_t{image.width()} * 4;
    const size_t content_end = size_t{left} * 4 + content_bytes;
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* row = image.row(y);
        if (y < top || y - top >= bounds->height) {
            std::memset(row, 0, line_bytes);
        } else {
            std::memset(row, 0, size_t{left} * 4);
            std::memset(row + content_end, 0, line_bytes - content_end);
        }
    }
    return image;
}

}  // namespace vitrell
