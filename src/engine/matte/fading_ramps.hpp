#pragma once
// Glows and soft shadows: object pixels that rise from the background so gently that no ring of
// the edge looks different from the next. Nowhere is their object colour to be seen unmixed (a
// shadow is black at no pixel), so each takes the least coverage that explains it, with the
// object colour as far from the background as the channels allow (colour-to-alpha).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/matte/edge_mix.hpp"

namespace vitrell {

// How many rings in from the background a ramp may reach in an image of this size: glows scale with
// the picture, and a bound keeps a ramp from walking the whole of a large flat object.
[[nodiscard]] uint8_t ramp_reach(uint32_t width, uint32_t height);

// The least coverage that explains `pixel` over background `b`, and the object colour with it.
[[nodiscard]] EdgeMix least_coverage_mix(const uint8_t* pixel, const ColorF& b);

// The ramps that start on the first ring of the object (`first_ring`, in the order to try them)
// just beyond the tolerance and rise gently and steadily with one hue, several rings deep; their
// pixels are set to `mark` in `marked` and returned with their mixes. `background_noise`
// (levels) widens what counts as gentle. The scene's rings must reach at least ramp_reach().
[[nodiscard]] std::vector<RefinedPixel> fading_ramps(const EdgeScene& scene, std::span<const PixelPosition> first_ring,
                                                     uint8_t background_noise, PixelPlane& marked, uint8_t mark);

}  // namespace vitrell
