#pragma once
// The engine's one pixel type: straight (not premultiplied) 8-bit RGBA, rows top to bottom, no padding.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/large_buffer.hpp"

namespace vitrell {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Move-only so that every copy of a whole image is an explicit clone() at the call site.
class RgbaImage {
public:
    RgbaImage() = default;
    // Pixels are left uninitialised; the size is checked against the image size limit first.
    RgbaImage(uint32_t width, uint32_t height);

    RgbaImage(RgbaImage&&) noexcept = default;
    RgbaImage& operator=(RgbaImage&&) noexcept = default;
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;

    [[nodiscard]] RgbaImage clone() const;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    size_t pixel_count() const { return size_t{width_} * height_; }
    size_t byte_size() const { return pixel_count() * 4; }
    size_t row_bytes() const { return size_t{width_} * 4; }
    bool empty() const { return pixel_count() == 0; }

    uint8_t* data() { return pixels_.get(); }
    const uint8_t* data() const { return pixels_.get(); }
    uint8_t* row(uint32_t y) { return data() + y * row_bytes(); }
    const uint8_t* row(uint32_t y) const { return data() + y * row_bytes(); }
    uint8_t* pixel(uint32_t x, uint32_t y) { return row(y) + size_t{x} * 4; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const { return row(y) + size_t{x} * 4; }
    Rgb rgb_at(uint32_t x, uint32_t y) const {
        const uint8_t* p = pixel(x, y);
        return {p[0], p[1], p[2]};
    }

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    LargeBuffer pixels_;
};

}  // namespace vitrell
