#pragma once
// The whole-image passes of the matte: the tolerance test of every pixel and the writing of alpha.
// Each is one pass over the RGBA buffer, sixteen pixels at a time where SSE2 is available.

#include <cstdint>

#include "engine/rgba_image.hpp"

namespace vitrell::detail {

// The largest of the three channel differences to `target` is at most `tolerance`; alpha ignored.
inline bool within_tolerance(const uint8_t* pixel, Rgb target, uint8_t tolerance) {
    const auto distance = [](uint8_t a, uint8_t b) { return a > b ? a - b : b - a; };
    return distance(pixel[0], target.r) <= tolerance && distance(pixel[1], target.g) <= tolerance &&
           distance(pixel[2], target.b) <= tolerance;
}

// plane[i] = PLANE_INSIDE where pixel i is within tolerance of `target`, PLANE_OUTSIDE elsewhere.
void write_tolerance_mask(const RgbaImage& image, Rgb target, uint8_t tolerance, uint8_t* plane);

// Alpha 0 where plane[i] is PLANE_FILLED, 255 elsewhere; red, green and blue untouched.
void set_alpha_where_filled(RgbaImage& image, const uint8_t* plane);

// Alpha 0 where the pixel is within tolerance of `target`, 255 elsewhere.
void set_alpha_by_tolerance(RgbaImage& image, Rgb target, uint8_t tolerance);

// Alpha 255 everywhere.
void set_alpha_opaque(RgbaImage& image);

}  // namespace vitrell::detail
