// The border flood-fill matte: background pixels within tolerance of a target colour and connected
// to a seed point on the border become transparent.
//
// The matte is defined on a prepared image holding only the target colour (within tolerance) and
// a non-background colour (white, or black for a white target), flood-filled with a sentinel
// colour from each seed point. The non-background colour is never the target nor a sentinel, so
// filling that image amounts to filling the within-tolerance pixels themselves. That is done here
// on the result's own buffer: alpha set to 255 first, then each fill clears the alpha of what it
// reaches, which also keeps it from reaching a pixel twice. No other whole-image buffer is needed.

#include <algorithm>

#include "engine/matte_passes.hpp"
#include "engine/region_fill.hpp"
#include "engine/transparent_processor.hpp"

namespace vitrell {

namespace {

constexpr uint64_t EDGE_DIVISOR = std::max(SEED_POINTS_PER_EDGE - 1, 1);

// Position i of the evenly spaced positions along an edge of `length` pixels:
// (length - 1) * i / EDGE_DIVISOR rounded to the nearest whole number, halves to the even one,
// in exact integer arithmetic.
uint32_t edge_position(uint32_t length, int i) {
    const uint64_t product = uint64_t{length - 1} * static_cast<uint64_t>(i);
    uint64_t quotient = product / EDGE_DIVISOR;
    const uint64_t twice_remainder = 2 * (product % EDGE_DIVISOR);
    if (twice_remainder > EDGE_DIVISOR || (twice_remainder == EDGE_DIVISOR && quotient % 2 == 1)) {
        ++quotient;
    }
    return static_cast<uint32_t>(quotient);
}

}  // namespace

std::vector<SeedPoint> TransparentProcessor::_edge_seed_points(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    const uint32_t right = width - 1;
    const uint32_t bottom = height - 1;
    std::vector<SeedPoint> candidates = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (int i = 0; i < SEED_POINTS_PER_EDGE; ++i) {
        const uint32_t fx = edge_position(width, i);
        const uint32_t fy = edge_position(height, i);
        candidates.insert(candidates.end(), {{fx, 0}, {fx, bottom}, {0, fy}, {right, fy}});
    }
    std::vector<SeedPoint> seeds;
    for (const SeedPoint& point : candidates) {
        if (std::find(seeds.begin(), seeds.end(), point) == seeds.end()) seeds.push_back(point);
    }
    return seeds;
}

Rgb TransparentProcessor::_pick_unique_color(const RgbaImage& image) {
    std::vector<Rgb> seed_colors;
    for (const SeedPoint& seed : _edge_seed_points(image.width(), image.height())) {
        seed_colors.push_back(image.rgb_at(seed.x, seed.y));
    }
    for (const Rgb& candidate : SENTINEL_CANDIDATES) {
        if (std::find(seed_colors.begin(), seed_colors.end(), candidate) == seed_colors.end()) {
            return candidate;
        }
    }
    return SENTINEL_CANDIDATES.front();
}

RgbaImage TransparentProcessor::_alpha_from_border_floodfill(RgbaImage rgba_img, long long threshold,
                                                             Rgb target_color) {
    if (rgba_img.empty()) return rgba_img;
    const auto tolerance = static_cast<uint8_t>(std::clamp<long long>(threshold, 0, 255));

    // The sentinel comes from the source's seed colours alone. When it is the target colour
    // itself, every seed already shows the fill colour, no fill changes anything, and every
    // within-tolerance pixel, connected or not, reads as filled.
    if (_pick_unique_color(rgba_img) == target_color) {
        detail::set_alpha_by_tolerance(rgba_img, target_color, tolerance);
        return rgba_img;
    }

    // A seed point outside the tolerance starts no fill; one inside a region filled already
    // finds it transparent and starts none either.
    detail::set_alpha_opaque(rgba_img);
    detail::clear_seeded_regions(rgba_img, target_color, tolerance,
                                 _edge_seed_points(rgba_img.width(), rgba_img.height()),
                                 detail::pending_span_limit(rgba_img.pixel_count()));
    return rgba_img;
}

}  // namespace vitrell
