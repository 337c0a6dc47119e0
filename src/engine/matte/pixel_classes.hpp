#pragma once
// The classes of a plane of pixels that the refined background removal sorts them into.

#include <cstdint>

namespace vitrell {

enum PixelClass : uint8_t {
    OBJECT,
    WITHIN_TOLERANCE,  // within tolerance of the background, not found to be background (yet)
    BACKGROUND,        // found: reached from a border seed, or enclosed and cleared on request
    FIRST_FREE_CLASS,  // the first value free for a pass's own marks
};

}  // namespace vitrell
