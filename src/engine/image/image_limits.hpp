#pragma once
// Size checks every decoder makes before it allocates pixels, so that a header claiming an
// absurd size is refused with a message instead of exhausting memory.

#include <cstdint>

namespace vitrell {

// Largest pixel count accepted: a quarter of physical memory spent on the RGBA raster
// (a file needs the raster, a working copy and the encoder's buffers at once).
uint64_t max_image_pixels();

// Replaces the limit for the whole process (0 restores the one taken from memory). Fuzzing and tests
// lower it so that a header's claimed size meets the check without spending gigabytes first.
void set_max_image_pixels(uint64_t pixels);

// Throws std::runtime_error with a clear message when width x height is zero-sided where that is
// not allowed, or exceeds max_image_pixels().
void check_image_size(uint64_t width, uint64_t height);

}  // namespace vitrell
