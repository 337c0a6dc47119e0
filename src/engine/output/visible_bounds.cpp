#include "engine/output/visible_bounds.hpp"

#include <algorithm>
#include <cstring>

#include "engine/image/row_bands.hpp"
#include "engine/output/placement.hpp"
#include "platform/stop_scope.hpp"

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
    // One check for the three scans together: each row is read by one of them at most, in full.
    StopCheckEvery stop_check(rows_per_band(image.width()));
    const auto visible_row = [&](uint32_t y) {
        stop_check.tick();
        return row_has_visible(image, y);
    };
    uint32_t top = 0;
    while (top < image.height() && !visible_row(top)) ++top;
    if (top == image.height()) return std::nullopt;
    uint32_t bottom = image.height();
    while (!visible_row(bottom - 1)) --bottom;

    uint32_t left = image.width();
    uint32_t right = 0;
    for (uint32_t y = top; y < bottom; ++y) {
        stop_check.tick();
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
    const auto offset = static_cast<uint32_t>(std::min<uint64_t>(pad, UINT32_MAX));
    place_on_clear(result, image, *bounds, offset, offset);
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
    StopCheckEvery stop_check(rows_per_band(image.width()));
    for (uint32_t i = 0; i < bounds->height; ++i) {
        stop_check.tick();
        const uint32_t y = downwards ? bounds->height - 1 - i : i;
        std::memmove(image.pixel(left, top + y), image.pixel(bounds->left, bounds->top + y), content_bytes);
    }
    clear_around(image, PixelRect{left, top, bounds->width, bounds->height});
    return image;
}

}  // namespace vitrell
