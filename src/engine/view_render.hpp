#pragma once
// Drawing part of an image into a view of fixed size: where the image sits (zoom and position),
// and the visible pixels composed over a checkerboard so that transparency shows. Only the view's
// own pixels are computed, so zooming and panning cost the same on any image size.

#include <cstdint>
#include <optional>

#include "engine/image/image_point.hpp"
#include "engine/image/image_size.hpp"
#include "engine/image/rgba_image.hpp"

namespace vitrell {

// Where an image of full resolution lies in a view.
struct ViewPlacement {
    double zoom = 1.0;  // view pixels per image pixel
    double left = 0.0;  // the image x at the view's left edge (negative: a margin)
    double top = 0.0;   // the image y at the view's top edge
};

inline constexpr uint32_t CHECKER_SQUARE = 8;  // view pixels per checkerboard square
inline constexpr uint8_t CHECKER_LIGHT = 0xFF;
inline constexpr uint8_t CHECKER_DARK = 0xCC;
inline constexpr uint8_t VIEW_MARGIN_GREY = 0x6E;  // the view around the image

// The whole image, as large as fits, centred.
[[nodiscard]] ViewPlacement fit_placement(ImageSize image, ImageSize view);
// Same image point under the view point (view_x, view_y), at `zoom`.
[[nodiscard]] ViewPlacement zoom_about(const ViewPlacement& placement, double zoom, double view_x, double view_y);
// The image moved by (dx, dy) view pixels.
[[nodiscard]] ViewPlacement pan_by(const ViewPlacement& placement, double dx, double dy);
// The image pixel under a view point, or nothing outside the image.
[[nodiscard]] std::optional<ImagePoint> image_point_at(const ViewPlacement& placement, ImageSize image,
                                                       double view_x, double view_y);

// Fills `view` (opaque RGBA, already sized) with `image` placed by `placement`, nearest pixel,
// composed over the checkerboard. `image` may be a reduced copy of an image of `full` size:
// the placement is in full-size pixels either way, so the reduced and full copies line up.
void render_view(const RgbaImage& image, ImageSize full, const ViewPlacement& placement, RgbaImage& view);

}  // namespace vitrell
