#include "engine/matte/fading_ramps.hpp"

#include <algorithm>
#include <cmath>

#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// A ramp starts no farther than this beyond the tolerance: a sharp edge jumps well past it.
constexpr int START_ABOVE_TOLERANCE = 10;
// From one pixel to the next a ramp rises by at most RISE levels and falls back by at most DIP,
// each widened by twice the background's noise; its object colour stays within HUE_DRIFT levels.
constexpr int RISE = 16;
constexpr int DIP = 4;
constexpr int HUE_DRIFT = 48;
// A ramp reaches at most one ring per this many pixels of the image's longer side, and between
// REACH_MIN and REACH_MAX rings.
constexpr uint32_t SIDE_PER_RING = 40;
constexpr uint32_t REACH_MIN = 48;
constexpr uint32_t REACH_MAX = 253;
// Below this coverage a pixel's object colour is mostly its noise and is not compared.
constexpr float HUE_COVERAGE = 0.25f;
// Over its whole extent a ramp climbs at least this many levels, and it borders on the object at
// most OPENNESS times as much as on the background.
constexpr int MIN_CLIMB = 48;
constexpr size_t OPENNESS = 5;
// A ramp reaches at least this many rings in: a thin light line is no glow.
constexpr uint8_t MIN_DEPTH = 4;
// A glow climbs as it goes in: its pixels on the inner half of its rings lie on average at least
// this many levels farther from the background than those on its first two rings. A light fill
// reached through a soft spot of its edge is about as far out as it is in, whatever its noise.
constexpr double INWARD_CLIMB = 20.0;

// Marks of the pixels looked at.
constexpr uint8_t IN_EARLIER_REGION = 1;
constexpr uint8_t IN_THIS_REGION = 2;

}  // namespace

uint8_t ramp_reach(uint32_t width, uint32_t height) {
    return static_cast<uint8_t>(std::clamp(std::max(width, height) / SIDE_PER_RING, REACH_MIN, REACH_MAX));
}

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

namespace {

class RampFinder {
public:
    RampFinder(const EdgeScene& scene, uint8_t background_noise)
        : scene_(scene), rise_(RISE + 2 * background_noise), dip_(DIP + 2 * background_noise),
          reach_(ramp_reach(scene.image.width(), scene.image.height())),
          visited_(scene.image.width(), scene.image.height()) {}

    // Where a ramp may start: a pixel of the first ring just beyond the tolerance, in no region
    // grown before.
    [[nodiscard]] bool starts_ramp(uint32_t x, uint32_t y) const {
        return visited_.at(x, y) == 0 && scene_.distance.at(x, y) <= scene_.tolerance + START_ABOVE_TOLERANCE;
    }

    // The region of gentle steps from (x, y), breadth first, when it fades; empty otherwise.
    [[nodiscard]] std::vector<RefinedPixel> ramp_from(uint32_t x, uint32_t y) {
        std::vector<RefinedPixel> region;
        const auto take = [&](uint32_t tx, uint32_t ty, const EdgeMix& mix) {
            visited_.at(tx, ty) = IN_THIS_REGION;
            region.push_back({tx, ty, mix});
        };
        take(x, y, mix_at(x, y));
        int lowest = scene_.distance.at(x, y);
        int highest = lowest;
        uint8_t deepest = 1;
        for (size_t next = 0; next < region.size(); ++next) {
            const RefinedPixel from = region[next];
            const int level = scene_.distance.at(from.x, from.y);
            any_neighbour4(from.x, from.y, width(), height(), [&](uint32_t nx, uint32_t ny) {
                if (visited_.at(nx, ny) != 0 || !scene_.kept_beyond_tolerance(nx, ny) || scene_.rings.at(nx, ny) > reach_) {
                    return false;
                }
                const int step = scene_.distance.at(nx, ny) - level;
                if (step > rise_ || step < -dip_) return false;
                const EdgeMix mix = mix_at(nx, ny);
                if (std::min(mix.coverage, from.mix.coverage) >= HUE_COVERAGE) {
                    for (int c = 0; c < 3; ++c) {
                        if (std::abs(mix.color[c] - from.mix.color[c]) > HUE_DRIFT) return false;
                    }
                }
                take(nx, ny, mix);
                lowest = std::min(lowest, level + step);
                highest = std::max(highest, level + step);
                deepest = std::max(deepest, scene_.rings.at(nx, ny));
                return false;
            });
        }
        const bool fades = highest - lowest >= MIN_CLIMB && deepest >= MIN_DEPTH && climbs_inward(region, deepest) &&
                           mostly_open(region);
        for (const RefinedPixel& pixel : region) visited_.at(pixel.x, pixel.y) = IN_EARLIER_REGION;
        if (!fades) {
            region.clear();
        } else {
            mix_toward_strongest(region);
        }
        return region;
    }

private:
    [[nodiscard]] uint32_t width() const { return scene_.image.width(); }
    [[nodiscard]] uint32_t height() const { return scene_.image.height(); }
    [[nodiscard]] EdgeMix mix_at(uint32_t x, uint32_t y) const {
        return least_coverage_mix(scene_.image.pixel(x, y), scene_.background.at(x, y));
    }

    // The ramp's pixels as mixes toward its strongest colour, where it meets the object: a grey
    // cloud that darkens to an opaque core is no black one seen through. Only where that colour
    // lies farther from the background than a pixel's least-coverage reading allows does the
    // least coverage stand.
    void mix_toward_strongest(std::vector<RefinedPixel>& region) const {
        const RefinedPixel* strongest = &region.front();
        for (const RefinedPixel& pixel : region) {
            if (scene_.distance.at(pixel.x, pixel.y) > scene_.distance.at(strongest->x, strongest->y)) strongest = &pixel;
        }
        const uint8_t* top = scene_.image.pixel(strongest->x, strongest->y);
        const ColorF top_background = scene_.background.at(strongest->x, strongest->y);
        for (RefinedPixel& pixel : region) {
            const ColorF b = scene_.background.at(pixel.x, pixel.y);
            // The strongest colour as it would show over this pixel's background.
            const ColorF f{b[0] + (float(top[0]) - top_background[0]), b[1] + (float(top[1]) - top_background[1]),
                           b[2] + (float(top[2]) - top_background[2])};
            const EdgeMix toward = mix_toward(scene_.image.pixel(pixel.x, pixel.y), b, f);
            if (toward.coverage > pixel.mix.coverage) pixel.mix = toward;
        }
    }

    [[nodiscard]] bool climbs_inward(const std::vector<RefinedPixel>& region, uint8_t deepest) const {
        double outer_sum = 0.0;
        double inner_sum = 0.0;
        size_t outer = 0;
        size_t inner = 0;
        for (const RefinedPixel& pixel : region) {
            const uint8_t ring = scene_.rings.at(pixel.x, pixel.y);
            const double level = scene_.distance.at(pixel.x, pixel.y);
            if (ring <= 2) {
                outer_sum += level;
                ++outer;
            } else if (2 * ring >= deepest) {
                inner_sum += level;
                ++inner;
            }
        }
        return outer > 0 && inner > 0 && inner_sum / double(inner) - outer_sum / double(outer) >= INWARD_CLIMB;
    }

    // A glow or a shadow borders on the background about as much as on the object; a shaded part
    // of the object, reached through a soft spot of its edge, borders mostly on the object.
    [[nodiscard]] bool mostly_open(const std::vector<RefinedPixel>& region) const {
        size_t on_background = 0;
        size_t on_object = 0;
        for (const RefinedPixel& pixel : region) {
            any_neighbour4(pixel.x, pixel.y, width(), height(), [&](uint32_t nx, uint32_t ny) {
                if (scene_.removed(nx, ny)) {
                    ++on_background;
                } else if (visited_.at(nx, ny) != IN_THIS_REGION) {
                    ++on_object;
                }
                return false;
            });
        }
        return OPENNESS * on_background >= on_object;
    }

    const EdgeScene& scene_;
    int rise_;
    int dip_;
    uint8_t reach_;
    PixelPlane visited_;
};

}  // namespace

std::vector<RefinedPixel> fading_ramps(const EdgeScene& scene, std::span<const PixelPosition> first_ring,
                                       uint8_t background_noise, PixelPlane& marked, uint8_t mark) {
    RampFinder finder(scene, background_noise);
    std::vector<RefinedPixel> ramps;
    StopCheckEvery stop_check(4096);
    for (const auto& [x, y] : first_ring) {
        stop_check.tick();
        if (!finder.starts_ramp(x, y)) continue;
        for (const RefinedPixel& pixel : finder.ramp_from(x, y)) {
            marked.at(pixel.x, pixel.y) = mark;
            ramps.push_back(pixel);
        }
    }
    return ramps;
}

}  // namespace vitrell
