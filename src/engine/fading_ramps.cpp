#include "engine/fading_ramps.hpp"

#include <algorithm>
#include <cmath>

namespace vitrell {

namespace {

// A ramp starts no farther than this beyond the tolerance: a sharp edge jumps well past it.
constexpr int START_ABOVE_TOLERANCE = 10;
// From one pixel to the next a ramp rises by at most RISE levels and falls back by at most DIP,
// each widened by twice the background's noise; its object colour stays within HUE_DRIFT levels.
constexpr int RISE = 16;
constexpr int DIP = 4;
constexpr int HUE_DRIFT = 48;
// Over its whole extent a ramp climbs at least this many levels.
constexpr int MIN_CLIMB = 48;

constexpr uint8_t TRANSPARENT = 0;
// Marks of the pixels looked at.
constexpr uint8_t IN_EARLIER_REGION = 1;
constexpr uint8_t IN_THIS_REGION = 2;

uint8_t to_level(float value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

EdgeMix least_coverage_mix(const uint8_t* pixel, const ColorF& b) {
    EdgeMix mix{0.0f, {}};
    for (int c = 0; c < 3; ++c) {
        const float room = float(pixel[c]) > b[c] ? 255.0f - b[c] : b[c];
        if (room > 0.0f) mix.coverage = std::max(mix.coverage, std::abs(float(pixel[c]) - b[c]) / room);
    }
    mix.coverage = std::min(1.0f, mix.coverage);
    for (int c = 0; c < 3; ++c) {
        mix.color[c] = mix.coverage > 0.0f ? to_level(b[c] + (float(pixel[c]) - b[c]) / mix.coverage) : pixel[c];
    }
    return mix;
}

std::vector<RefinedPixel> fading_ramps(const RgbaImage& image, const BackgroundField& background,
                                       const PixelPlane& distance, uint8_t tolerance, uint8_t background_noise,
                                       PixelPlane& marked) {
    const uint32_t width = image.width();
    const uint32_t height = image.height();
    const auto kept_beyond_tolerance = [&](uint32_t x, uint32_t y) {
        return image.pixel(x, y)[3] != TRANSPARENT && distance.at(x, y) > tolerance;
    };
    const auto next_to_removed = [&](uint32_t x, uint32_t y) {
        return (x > 0 && image.pixel(x - 1, y)[3] == TRANSPARENT) ||
               (x + 1 < width && image.pixel(x + 1, y)[3] == TRANSPARENT) ||
               (y > 0 && image.pixel(x, y - 1)[3] == TRANSPARENT) ||
               (y + 1 < height && image.pixel(x, y + 1)[3] == TRANSPARENT);
    };

    const int rise = RISE + 2 * background_noise;
    const int dip = DIP + 2 * background_noise;
    PixelPlane visited(width, height);
    // A glow or a shadow borders on the background at least as much as on the object; a shaded
    // part of the object, reached through a soft spot of its edge, borders mostly on the object.
    const auto mostly_open = [&](const std::vector<RefinedPixel>& region) {
        size_t on_background = 0;
        size_t on_object = 0;
        const auto count = [&](uint32_t x, uint32_t y) {
            if (image.pixel(x, y)[3] == TRANSPARENT) {
                ++on_background;
            } else if (visited.at(x, y) != IN_THIS_REGION) {
                ++on_object;
            }
        };
        for (const RefinedPixel& pixel : region) {
            if (pixel.x > 0) count(pixel.x - 1, pixel.y);
            if (pixel.x + 1 < width) count(pixel.x + 1, pixel.y);
            if (pixel.y > 0) count(pixel.x, pixel.y - 1);
            if (pixel.y + 1 < height) count(pixel.x, pixel.y + 1);
        }
        return 5 * on_background >= on_object;
    };
    std::vector<RefinedPixel> ramps;
    std::vector<RefinedPixel> region;
    for (uint32_t seed_y = 0; seed_y < height; ++seed_y) {
        for (uint32_t seed_x = 0; seed_x < width; ++seed_x) {
            if (visited.at(seed_x, seed_y) != 0 || !kept_beyond_tolerance(seed_x, seed_y) ||
                distance.at(seed_x, seed_y) > tolerance + START_ABOVE_TOLERANCE || !next_to_removed(seed_x, seed_y)) {
                continue;
            }
            // One region of gentle steps from this seed, breadth first.
            region.clear();
            const auto take = [&](uint32_t x, uint32_t y, const EdgeMix& mix) {
                visited.at(x, y) = IN_THIS_REGION;
                region.push_back({x, y, mix});
            };
            take(seed_x, seed_y, least_coverage_mix(image.pixel(seed_x, seed_y), background.at(seed_x, seed_y)));
            int lowest = distance.at(seed_x, seed_y);
            int highest = lowest;
            for (size_t next = 0; next < region.size(); ++next) {
                const RefinedPixel from = region[next];
                const int level = distance.at(from.x, from.y);
                const auto follow = [&](uint32_t x, uint32_t y) {
                    if (visited.at(x, y) != 0 || !kept_beyond_tolerance(x, y)) return;
                    const int step = distance.at(x, y) - level;
                    if (step > rise || step < -dip) return;
                    const EdgeMix mix = least_coverage_mix(image.pixel(x, y), background.at(x, y));
                    for (int c = 0; c < 3; ++c) {
                        if (std::abs(mix.color[c] - from.mix.color[c]) > HUE_DRIFT) return;
                    }
                    take(x, y, mix);
                    lowest = std::min(lowest, level + step);
                    highest = std::max(highest, level + step);
                };
                if (from.x > 0) follow(from.x - 1, from.y);
                if (from.x + 1 < width) follow(from.x + 1, from.y);
                if (from.y > 0) follow(from.x, from.y - 1);
                if (from.y + 1 < height) follow(from.x, from.y + 1);
            }
            const bool fades = highest - lowest >= MIN_CLIMB && mostly_open(region);
            for (const RefinedPixel& pixel : region) {
                visited.at(pixel.x, pixel.y) = IN_EARLIER_REGION;
                if (fades) marked.at(pixel.x, pixel.y) = 1;
            }
            if (fades) ramps.insert(ramps.end(), region.begin(), region.end());
        }
    }
    return ramps;
}

}  // namespace vitrell
