#include "engine/matte/refinement_choice.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/matte/backdrop_agreement.hpp"
#include "engine/matte/border_sampling.hpp"
#include "engine/matte/level_median.hpp"
#include "engine/matte/pixel_tolerance.hpp"

namespace vitrell {

namespace {

// A border that the one colour explains this well shows no drift worth a look.
constexpr double FLAT_AGREEMENT = 0.97;
// The local estimate explains at least this share of the border, and this much more of it than
// the one colour does, for the backdrop to drift.
constexpr double DRIFT_EXPLAINED = 0.85;
constexpr double DRIFT_GAIN = 0.05;
// A border sample counts as explained within the tolerance, and never closer than this: the
// estimate's own cells average their pixels.
constexpr uint8_t MIN_EXPLAINED_LEVELS = 16;
// Soft edges are chosen around a backdrop of one colour whose border steps by at most this many
// levels between neighbours (noise read as an edge eats into an object), whose brightest channel
// reaches at least LIGHT_ENOUGH (on a dark backdrop a dark outline looks like an edge fading in), in
// an image whose shorter side has at least MIN_SOFT_SIDE pixels: in a small icon the first ring of
// the edge is much of the object, and reading its outline as a mix shows through it.
constexpr uint8_t CLEAN_BACKDROP_NOISE = 3;
constexpr uint8_t LIGHT_ENOUGH = 96;
constexpr uint32_t MIN_SOFT_SIDE = 128;

uint8_t largest_difference(const uint8_t* a, const uint8_t* b) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a[c] - b[c]));
    return static_cast<uint8_t>(largest);
}

// The median of the steps between consecutive samples along the top and the left edge.
uint8_t border_noise(const RgbaImage& image) {
    std::array<size_t, 256> counts{};
    size_t total = 0;
    const uint8_t* previous = nullptr;
    bool previous_on_top = false;
    detail::for_each_border_sample(image.width(), image.height(), [&](uint32_t x, uint32_t y) {
        if (y != 0 && x != 0) return;  // the bottom row and the right column repeat the same story
        const bool on_top = y == 0 && x != 0;
        const uint8_t* pixel = image.pixel(x, y);
        if (previous != nullptr && previous_on_top == on_top) {
            ++counts[largest_difference(pixel, previous)];
            ++total;
        }
        previous = pixel;
        previous_on_top = on_top;
    });
    return detail::median_level(counts, total);
}

// The share of the border's samples within `levels` of the field (rounded to whole levels) or of the
// one colour.
double explained_share(const RgbaImage& image, const BackgroundField& field, Rgb background, uint8_t levels) {
    size_t samples = 0;
    size_t explained = 0;
    const auto rounded = [](const ColorF& colour) {
        const auto level = [](float value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
        return Rgb{level(colour[0]), level(colour[1]), level(colour[2])};
    };
    detail::for_each_border_sample(image.width(), image.height(), [&](uint32_t x, uint32_t y) {
        const uint8_t* pixel = image.pixel(x, y);
        ++samples;
        if (detail::within_tolerance(pixel, rounded(field.at(x, y)), levels) ||
            detail::within_tolerance(pixel, background, levels)) {
            ++explained;
        }
    });
    return samples == 0 ? 1.0 : double(explained) / double(samples);
}

}  // namespace

BackdropReading read_backdrop(const RgbaImage& image, Rgb background, Tolerance tolerance, bool surface_wanted) {
    BackdropReading reading;
    if (image.empty()) return reading;
    reading.agreement = border_agreement(image, background, tolerance);
    reading.noise = border_noise(image);
    const bool flat = reading.agreement >= FLAT_AGREEMENT;
    if (flat && !surface_wanted) return reading;
    reading.surface = estimate_background_surface(image, background, tolerance.level());
    if (flat || !reading.surface) return reading;
    const uint8_t levels = std::max(tolerance.level(), MIN_EXPLAINED_LEVELS);
    const double explained = explained_share(image, reading.surface->field, background, levels);
    reading.drifts = explained >= DRIFT_EXPLAINED && explained >= reading.agreement + DRIFT_GAIN;
    return reading;
}

MatteRefinements automatic_refinements(const RgbaImage& image, Rgb background, const BackdropReading& reading) {
    MatteRefinements chosen;
    // A border that shows no backdrop (a full-bleed photo) is left as the plain matte leaves it.
    if (reading.agreement < MIN_BORDER_AGREEMENT && !reading.drifts) return chosen;
    chosen.uneven_background = reading.drifts;
    const bool light_or_coloured = std::max({background.r, background.g, background.b}) >= LIGHT_ENOUGH;
    const bool large_enough = std::min(image.width(), image.height()) >= MIN_SOFT_SIDE;
    if (!reading.drifts && reading.noise <= CLEAN_BACKDROP_NOISE && light_or_coloured && large_enough) {
        chosen.edges = EdgeMode::soft;
    }
    return chosen;
}

}  // namespace vitrell
