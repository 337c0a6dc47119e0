/*
 * Stores the plane in one vector, row after row without padding, so pixel (x, y) is byte y * width
 * + x.
 */
#pragma once
// One byte per pixel of an image: the working planes of the refined matte (distances, classes).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vitrell {

class PixelPlane {
public:
    PixelPlane(uint32_t width, uint32_t height, uint8_t fill = 0)
        : width_(width), height_(height), values_(size_t{width} * height, fill) {}

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    size_t size() const { return values_.size(); }

    // Coordinates are not checked, so callers keep x below width and y below height. Widening to
    // size_t comes before the multiplication, as 70000 * 70000 would overflow 32 bits.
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

}  // namespace vitrell
