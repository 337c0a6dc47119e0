/*
 * Turns a background colour model into a per-pixel distance plane. A field holds either one colour
 * or a grid of cell colours, and the cell count alone decides which path runs. For a grid, the
 * constructor works out once where each image column falls between cell centres; each row then
 * blends the grid vertically into one colour per cell column and spreads those across the pixels.
 * The distance pass reads the field row by row and keeps the largest channel difference.
 */
#include "engine/matte/background_field.hpp"

#include <algorithm>
#include <cmath>

namespace vitrell {

// Leaves the column table empty, so lookups must test uniform() before they touch it.
BackgroundField::BackgroundField(Rgb uniform)
    : cells_{ColorF{float(uniform.r), float(uniform.g), float(uniform.b)}} {}

// Expects columns * rows cells and a cell_size above zero, since axis() divides by it. A 1 x 1
// grid counts as uniform.
BackgroundField::BackgroundField(std::vector<ColorF> cells, uint32_t columns, uint32_t rows, uint32_t cell_size,
                                 uint32_t width)
    : cells_(std::move(cells)), columns_(columns), rows_(rows), cell_size_(cell_size) {
    column_axes_.reserve(width);
    for (uint32_t x = 0; x < width; ++x) column_axes_.push_back(axis(x, cell_size_, columns_));
}

// With 16-pixel cells, position 24 gives 24.5 / 16 - 0.5 = 1.03125: cells 1 and 2, with a weight
// of 0.03125 for cell 2.
BackgroundField::Axis BackgroundField::axis(uint32_t position, uint32_t cell_size, uint32_t cells) {
    // Cell centres lie at (i + 0.5) * cell_size; beyond the outer centres the outer cell holds.
    const float at = (float(position) + 0.5f) / float(cell_size) - 0.5f;
    if (at <= 0.0f) return {0, 0, 0.0f};
    const auto low = static_cast<uint32_t>(at);
    // Keeps `high` inside the grid: from the last centre on there is no next cell to blend with.
    if (low + 1 >= cells) return {cells - 1, cells - 1, 0.0f};
    return {low, low + 1, at - float(low)};
}

ColorF BackgroundField::at(uint32_t x, uint32_t y) const {
    if (uniform()) return cells_.front();
    const Axis ax = axis(x, cell_size_, columns_);
    const Axis ay = axis(y, cell_size_, rows_);
    ColorF color{};
    for (int c = 0; c < 3; ++c) {
        const float top = cell(ax.low, ay.low)[c] * (1 - ax.weight) + cell(ax.high, ay.low)[c] * ax.weight;
        const float bottom = cell(ax.low, ay.high)[c] * (1 - ax.weight) + cell(ax.high, ay.high)[c] * ax.weight;
        color[c] = top * (1 - ay.weight) + bottom * ay.weight;
    }
    return color;
}

// `out` may be no longer than the width given to the constructor, because column_axes_ has one
// entry per image column.
void BackgroundField::row_colors(uint32_t y, std::span<ColorF> out) const {
    if (uniform()) {
        std::fill(out.begin(), out.end(), cells_.front());
        return;
    }
    // Interpolate the grid down to this row once, then along it.
    const Axis ay = axis(y, cell_size_, rows_);
    std::vector<ColorF> column_colors(columns_);
    for (uint32_t column = 0; column < columns_; ++column) {
        for (int c = 0; c < 3; ++c) {
            column_colors[column][c] = cell(column, ay.low)[c] * (1 - ay.weight) + cell(column, ay.high)[c] * ay.weight;
        }
    }
    for (uint32_t x = 0; x < out.size(); ++x) {
        const Axis& ax = column_axes_[x];
        for (int c = 0; c < 3; ++c) {
            out[x][c] = column_colors[ax.low][c] * (1 - ax.weight) + column_colors[ax.high][c] * ax.weight;
        }
    }
}

namespace {

// The plain form for one background colour, which the compiler turns into vector code.
PixelPlane distance_from_color(const RgbaImage& image, const ColorF& color) {
    PixelPlane distance(image.width(), image.height());
    // The casts lose nothing for a field built from an Rgb, whose channels are whole levels.
    const auto r = static_cast<int>(color[0]), g = static_cast<int>(color[1]), b = static_cast<int>(color[2]);
    const uint8_t* pixel = image.data();
    uint8_t* out = distance.data();
    for (size_t i = 0; i < distance.size(); ++i, pixel += 4) {
        const int dr = std::abs(pixel[0] - r), dg = std::abs(pixel[1] - g), db = std::abs(pixel[2] - b);
        out[i] = static_cast<uint8_t>(std::max(dr, std::max(dg, db)));
    }
    return distance;
}

}  // namespace

PixelPlane background_distance(const RgbaImage& image, const BackgroundField& background) {
    if (background.uniform()) return distance_from_color(image, background.at(0, 0));
    PixelPlane distance(image.width(), image.height());
    std::vector<ColorF> colors(image.width());
    for (uint32_t y = 0; y < image.height(); ++y) {
        background.row_colors(y, colors);
        const uint8_t* pixel = image.row(y);
        uint8_t* out = distance.row(y);
        for (uint32_t x = 0; x < image.width(); ++x, pixel += 4) {
            float largest = 0.0f;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(float(pixel[c]) - colors[x][c]));
            // Adding 0.5 makes the truncating cast round: 12.6 becomes 13, while 255 stays 255.
            out[x] = static_cast<uint8_t>(largest + 0.5f);  // colours and background lie in 0..255
        }
    }
    return distance;
}

}  // namespace vitrell
