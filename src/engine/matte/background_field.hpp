#pragma once
// The background's colour at each pixel: one colour for the whole image, or a smooth surface
// known at the centres of a coarse grid of square cells and interpolated between them (a scan's
// lighting fall-off, a studio backdrop's gradient).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/pixel_plane.hpp"

namespace vitrell {

using ColorF = std::array<float, 3>;

class BackgroundField {
public:
    explicit BackgroundField(Rgb uniform);
    // `cells` row by row, `columns` x `rows` of them, each `cell_size` pixels square, over an image
    // `width` pixels wide.
    BackgroundField(std::vector<ColorF> cells, uint32_t columns, uint32_t rows, uint32_t cell_size, uint32_t width);

    [[nodiscard]] bool uniform() const { return cells_.size() == 1; }
    [[nodiscard]] ColorF at(uint32_t x, uint32_t y) const;
    // The colours of row y, one per pixel of the image's width.
    void row_colors(uint32_t y, std::span<ColorF> out) const;

private:
    struct Axis {
        uint32_t low;    // cell before the position (or the position's own at the ends)
        uint32_t high;   // cell after it
        float weight;    // share of `high`
    };
    [[nodiscard]] static Axis axis(uint32_t position, uint32_t cell_size, uint32_t cells);
    [[nodiscard]] const ColorF& cell(uint32_t column, uint32_t row) const { return cells_[size_t{row} * columns_ + column]; }

    std::vector<ColorF> cells_;
    std::vector<Axis> column_axes_;  // where each x of the image lies between cell centres
    uint32_t columns_ = 1;
    uint32_t rows_ = 1;
    uint32_t cell_size_ = 1;
};

// Per pixel, the largest of the three channel differences from the background, rounded and
// limited to 255: what the tolerance is compared with.
[[nodiscard]] PixelPlane background_distance(const RgbaImage& image, const BackgroundField& background);

}  // namespace vitrell
