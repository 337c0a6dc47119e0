#pragma once
// One byte per pixel of an image: the working planes of the refined matte (distances, classes).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vitrell {

struct PixelPosition {
    uint32_t x;
    uint32_t y;
};

class PixelPlane {
public:
    PixelPlane(uint32_t width, uint32_t height, uint8_t fill = 0)
        : width_(width), height_(height), values_(size_t{width} * height, fill) {}

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    size_t size() const { return values_.size(); }

    uint8_t& at(uint32_t x, uint32_t y) { return values_[size_t{y} * width_ + x]; }
    uint8_t at(uint32_t x, uint32_t y) const { return values_[size_t{y} * width_ + x]; }
    uint8_t* row(uint32_t y) { return values_.data() + size_t{y} * width_; }
    const uint8_t* row(uint32_t y) const { return values_.data() + size_t{y} * width_; }
    uint8_t* data() { return values_.data(); }
    const uint8_t* data() const { return values_.data(); }

private:
    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> values_;
};

// Calls visit(x, y) for the left, right, upper and lower neighbours of (x, y) that lie inside a
// width x height image; visit returns true to stop. True when a visit stopped.
template <class Visit>
bool any_neighbour4(uint32_t x, uint32_t y, uint32_t width, uint32_t height, Visit&& visit) {
    return (x > 0 && visit(x - 1, y)) || (x + 1 < width && visit(x + 1, y)) || (y > 0 && visit(x, y - 1)) ||
           (y + 1 < height && visit(x, y + 1));
}

// The same over the eight pixels around (x, y).
template <class Visit>
bool any_neighbour8(uint32_t x, uint32_t y, uint32_t width, uint32_t height, Visit&& visit) {
    for (uint32_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < height; ++ny) {
        for (uint32_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < width; ++nx) {
            if ((nx != x || ny != y) && visit(nx, ny)) return true;
        }
    }
    return false;
}

}  // namespace vitrell
