/*
 * Maps between view pixels and image pixels and draws the visible part. The placement functions
 * change nothing they are given: they return a new zoom and top-left image point, which
 * render_view can then take. Drawing first looks up the source column for the view's columns and
 * the source row for its rows, then blends those pixels over the checkerboard; -1 in either table
 * means margin.
 */
#include "engine/view_render.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vitrell {

ViewPlacement fit_placement(ImageSize image, ImageSize view) {
    if (image.width == 0 || image.height == 0 || view.width == 0 || view.height == 0) return {};
    const double zoom = std::min(static_cast<double>(view.width) / image.width,
                                 static_cast<double>(view.height) / image.height);
    // A 200x100 image in a 100x100 view gets zoom 0.5, left 0 and top -50, which is a margin of 25
    // view pixels above and below.
    return {zoom, (image.width - view.width / zoom) / 2.0, (image.height - view.height / zoom) / 2.0};
}

ViewPlacement zoom_about(const ViewPlacement& placement, double zoom, double view_x, double view_y) {
    const double image_x = placement.left + view_x / placement.zoom;
    const double image_y = placement.top + view_y / placement.zoom;
    // Solves for the edge that puts the same image point back under the view point: from left 0 at
    // zoom 1, view x 100 at zoom 2 gives 100 - 50 = 50.
    return {zoom, image_x - view_x / zoom, image_y - view_y / zoom};
}

ViewPlacement pan_by(const ViewPlacement& placement, double dx, double dy) {
    // Moving the image right brings in what lies further left, so the edge moves against dx; at
    // zoom 2, 10 view pixels are 5 image pixels.
    return {placement.zoom, placement.left - dx / placement.zoom, placement.top - dy / placement.zoom};
}

std::optional<ImagePoint> image_point_at(const ViewPlacement& placement, ImageSize image, double view_x,
                                         double view_y) {
    // floor rather than a plain cast: -0.5 must become -1 and be rejected, whereas truncation
    // would give pixel 0.
    const double x = std::floor(placement.left + view_x / placement.zoom);
    const double y = std::floor(placement.top + view_y / placement.zoom);
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return std::nullopt;
    return ImagePoint{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
}

namespace {

constexpr int32_t OUTSIDE = -1;

// For each view pixel along one axis, the source pixel it shows (at the centre of the view
// pixel), or OUTSIDE.
std::vector<int32_t> source_indices(uint32_t view_length, double start, double zoom, uint32_t full_length,
                                    uint32_t source_length) {
    std::vector<int32_t> indices(view_length, OUTSIDE);
    const double source_per_full = static_cast<double>(source_length) / full_length;
    for (uint32_t i = 0; i < view_length; ++i) {
        const double full = start + (i + 0.5) / zoom;
        if (full < 0 || full >= full_length) continue;
        // With a reduced copy of 25 pixels for 100, full position 50.5 gives 12.625, so index 12.
        const auto source = static_cast<int32_t>(full * source_per_full);
        indices[i] = std::min(source, static_cast<int32_t>(source_length) - 1);
    }
    return indices;
}

uint8_t over(uint8_t colour, uint8_t alpha, uint8_t under) {
    // Adding 127 rounds to nearest: 255 at alpha 128 over 0 gives 32767 / 255, so 128.
    const uint32_t mixed = uint32_t{colour} * alpha + uint32_t{under} * (255u - alpha);
    return static_cast<uint8_t>((mixed + 127) / 255);
}

}  // namespace

void render_view(const RgbaImage& image, ImageSize full, const ViewPlacement& placement, RgbaImage& view) {
    // A zero full size or zoom would otherwise be divided by; the whole view becomes margin grey
    // instead.
    const bool drawable = !image.empty() && full.width > 0 && full.height > 0 && placement.zoom > 0;
    const std::vector<int32_t> columns =
        drawable ? source_indices(view.width(), placement.left, placement.zoom, full.width, image.width())
                 : std::vector<int32_t>(view.width(), OUTSIDE);
    const std::vector<int32_t> rows =
        drawable ? source_indices(view.height(), placement.top, placement.zoom, full.height, image.height())
                 : std::vector<int32_t>(view.height(), OUTSIDE);
    for (uint32_t y = 0; y < view.height(); ++y) {
        uint8_t* out = view.row(y);
        const int32_t source_y = rows[y];
        const bool dark_row = (y / CHECKER_SQUARE) % 2 == 1;
        const uint8_t* source_row = source_y == OUTSIDE ? nullptr : image.row(static_cast<uint32_t>(source_y));
        for (uint32_t x = 0; x < view.width(); ++x, out += 4) {
            const int32_t source_x = columns[x];
            out[3] = 255;
            if (source_row == nullptr || source_x == OUTSIDE) {
                out[0] = out[1] = out[2] = VIEW_MARGIN_GREY;
                continue;
            }
            // Differing parities make a dark square: (0,0) is light, (1,0) dark, (1,1) light
            // again.
            const bool dark = dark_row != ((x / CHECKER_SQUARE) % 2 == 1);
            const uint8_t checker = dark ? CHECKER_DARK : CHECKER_LIGHT;
            const uint8_t* p = source_row + static_cast<size_t>(source_x) * 4;
            for (int c = 0; c < 3; ++c) out[c] = over(p[c], p[3], checker);
        }
    }
}

}  // namespace vitrell
