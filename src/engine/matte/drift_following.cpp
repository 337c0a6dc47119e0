#include "engine/matte/drift_following.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/matte/pixel_classes.hpp"
#include "engine/matte/plane_regions.hpp"
#include "engine/matte/seed_points.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// With a drifting background the tolerance covers at least this many times its noise level.
constexpr int NOISE_MULTIPLE = 3;
// A backdrop has grain from this mean step between neighbours on; a smooth part is smoother than
// SMOOTH_SHARE of it.
constexpr double MEASURABLE_GRAIN = 1.0;
constexpr double SMOOTH_SHARE = 0.5;

// Marks `mark` in `marks` `steps` steps out (any of the eight neighbours being a step) over the
// pixels where `may_grow` holds.
template <class MayGrow>
void grow_marks(PixelPlane& marks, uint8_t mark, uint8_t steps, MayGrow&& may_grow) {
    const uint32_t width = marks.width();
    const uint32_t height = marks.height();
    for (uint8_t step = 0; step < steps; ++step) {
        PixelPlane grown = marks;
        for (uint32_t y = 0; y < height; ++y) {
            throw_if_stopped();
            for (uint32_t x = 0; x < width; ++x) {
                if (grown.at(x, y) == mark || !may_grow(x, y)) continue;
                if (any_neighbour8(x, y, width, height, [&](uint32_t nx, uint32_t ny) { return marks.at(nx, ny) == mark; })) {
                    grown.at(x, y) = mark;
                }
            }
        }
        marks = std::move(grown);
    }
}

// What following the drift adds to the plain matte's background stays only where it is reached
// through passages at least 2 * GAP_REACH + 1 pixels wide, and GAP_REACH pixels on from there: a
// drifting backdrop as light as a white card's face must not flow in through the antialiased gaps
// of the card's outline.
constexpr uint8_t GAP_REACH = 1;

void keep_wide_reach(PixelPlane& classes, const PixelPlane& plain) {
    const uint32_t width = classes.width();
    const uint32_t height = classes.height();
    // Reached: the background pixels GAP_REACH or more steps inside it, joined to the plain
    // matte's background or to a seed.
    constexpr uint8_t NARROW = 0, WIDE = 1, REACHED = 2;
    const PixelPlane inside = chessboard_distance(width, height, GAP_REACH + 1,
                                                  [&](uint32_t x, uint32_t y) { return classes.at(x, y) != BACKGROUND; });
    PixelPlane reach(width, height, NARROW);
    for (size_t i = 0; i < reach.size(); ++i) reach.data()[i] = inside.data()[i] > GAP_REACH ? WIDE : NARROW;
    std::vector<PixelRun> runs;
    for (uint32_t y = 0; y < height; ++y) {
        throw_if_stopped();
        for (uint32_t x = 0; x < width; ++x) {
            if (plain.at(x, y) == BACKGROUND) take_region(reach, x, y, WIDE, REACHED, runs);
        }
    }
    for (const SeedPoint& seed : edge_seed_points(width, height)) take_region(reach, seed.x, seed.y, WIDE, REACHED, runs);
    // Out from there, GAP_REACH steps through the background.
    grow_marks(reach, REACHED, GAP_REACH, [&](uint32_t x, uint32_t y) { return classes.at(x, y) == BACKGROUND; });
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes.data()[i] == BACKGROUND && reach.data()[i] != REACHED && plain.data()[i] != BACKGROUND) {
            classes.data()[i] = WITHIN_TOLERANCE;
        }
    }
}

// What following the drift adds must show the backdrop's grain where the backdrop has grain: an
// added pixel whose neighbourhood (GRAIN_RADIUS around it, over added pixels only) is smoother than
// SMOOTH_SHARE of the backdrop is a smooth part of the object that happens to match the backdrop's
// local colour (a white cup's body where the sweep is as light). Grain is read off the pixels
// themselves: distances to a well-fitted surface fold the noise around zero and hide it.
constexpr uint32_t GRAIN_RADIUS = 3;
constexpr uint32_t GRAIN_WINDOW = 2 * GRAIN_RADIUS + 1;
constexpr uint32_t GRAIN_MIN_PAIRS = GRAIN_WINDOW * GRAIN_WINDOW / 4;

// The largest channel difference between pixel (x, y) and its right neighbour.
int right_step(const RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixel(x, y);
    return std::max({std::abs(p[4] - p[0]), std::abs(p[5] - p[1]), std::abs(p[6] - p[2])});
}

// The mean right step over the pixels where `in` holds (and on their right).
template <class In>
double pixel_grain(const RgbaImage& image, In&& in) {
    uint64_t sum = 0;
    uint64_t pairs = 0;
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x + 1 < image.width(); ++x) {
            if (!in(x, y) || !in(x + 1, y)) continue;
            sum += right_step(image, x, y);
            ++pairs;
        }
    }
    return pairs == 0 ? 0.0 : double(sum) / double(pairs);
}

void keep_grainy_additions(PixelPlane& classes, const PixelPlane& plain, const RgbaImage& image) {
    const double backdrop = pixel_grain(image, [&](uint32_t x, uint32_t y) { return plain.at(x, y) == BACKGROUND; });
    if (backdrop < MEASURABLE_GRAIN) return;
    const double smooth_below = backdrop * SMOOTH_SHARE;
    const uint32_t width = classes.width();
    const uint32_t height = classes.height();
    const auto added = [&](uint32_t x, uint32_t y) { return classes.at(x, y) == BACKGROUND && plain.at(x, y) != BACKGROUND; };

    constexpr uint8_t RESTORED = 1;
    PixelPlane restored(width, height, 0);
    // Sums over the window's rows per column, kept as rows enter and leave.
    std::vector<uint32_t> column_sum(width, 0), column_pairs(width, 0);
    std::vector<uint8_t> ring_step(size_t{GRAIN_WINDOW} * width), ring_pair(size_t{GRAIN_WINDOW} * width);
    std::vector<uint64_t> prefix_sum(width + 1), prefix_pairs(width + 1);
    const auto update_row = [&](uint32_t slot, int sign) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = size_t{slot} * width + x;
            column_sum[x] = uint32_t(int64_t{column_sum[x]} + sign * ring_step[i]);
            column_pairs[x] = uint32_t(int64_t{column_pairs[x]} + sign * ring_pair[i]);
        }
    };
    for (uint32_t entering = 0; entering < height + GRAIN_RADIUS; ++entering) {
        throw_if_stopped();
        const uint32_t slot = entering % GRAIN_WINDOW;
        if (entering >= GRAIN_WINDOW) update_row(slot, -1);
        if (entering < height) {
            for (uint32_t x = 0; x < width; ++x) {
                const bool pair = x + 1 < width && added(x, entering) && added(x + 1, entering);
                ring_pair[size_t{slot} * width + x] = pair;
                ring_step[size_t{slot} * width + x] = pair ? uint8_t(right_step(image, x, entering)) : 0;
            }
            update_row(slot, +1);
        } else {
            std::fill_n(ring_pair.begin() + std::ptrdiff_t(slot) * width, width, uint8_t{0});
            std::fill_n(ring_step.begin() + std::ptrdiff_t(slot) * width, width, uint8_t{0});
        }
        if (entering < GRAIN_RADIUS) continue;
        const uint32_t y = entering - GRAIN_RADIUS;
        for (uint32_t x = 0; x < width; ++x) {
            prefix_sum[x + 1] = prefix_sum[x] + column_sum[x];
            prefix_pairs[x + 1] = prefix_pairs[x] + column_pairs[x];
        }
        for (uint32_t x = 0; x < width; ++x) {
            if (!added(x, y)) continue;
            const uint32_t left = x > GRAIN_RADIUS ? x - GRAIN_RADIUS : 0;
            const uint32_t right = std::min(width, x + GRAIN_RADIUS + 1);
            const uint64_t pairs = prefix_pairs[right] - prefix_pairs[left];
            const uint64_t sum = prefix_sum[right] - prefix_sum[left];
            if (pairs >= GRAIN_MIN_PAIRS && double(sum) < smooth_below * double(pairs)) restored.at(x, y) = RESTORED;
        }
    }
    // A smooth part's rim mixes in the backdrop's grain around it: the rim goes with the part.
    grow_marks(restored, RESTORED, GRAIN_RADIUS - 1, added);
    for (size_t i = 0; i < classes.size(); ++i) {
        if (restored.data()[i] == RESTORED) classes.data()[i] = WITHIN_TOLERANCE;
    }
}

}  // namespace

// The distances to the drifting background's local colour, merged with the one colour's. Near the
// local colour the tolerance need only cover the backdrop's own noise and the edges' first mixed
// pixels (half the user's): the drift it covers on a one-colour backdrop is followed, and a light
// outline on a light backdrop stays a wall. What the one colour takes for background stays
// background, so no more of the backdrop is left than without; both are put on the scale of the
// larger level.
DriftDistance drift_distance(const RgbaImage& image, const BackgroundSurface& surface, const PixelPlane& one_colour,
                             uint8_t level) {
    const int local_level = std::clamp(std::max(NOISE_MULTIPLE * int{surface.noise}, int{level} / 2), 1, 255);
    const int drift_level = std::max(int{level}, local_level);
    const int one_colour_level = std::max<int>(level, 1);
    PixelPlane merged = background_distance(image, surface.field);
    throw_if_stopped();
    std::transform(merged.data(), merged.data() + merged.size(), one_colour.data(), merged.data(),
                   [&](uint8_t local, uint8_t one) {
                       const int scaled_local = std::min(255, (local * drift_level + local_level / 2) / local_level);
                       const int scaled_one = std::min(255, (one * drift_level + one_colour_level / 2) / one_colour_level);
                       return static_cast<uint8_t>(std::min(scaled_local, scaled_one));
                   });
    return {std::move(merged), static_cast<uint8_t>(drift_level)};
}

void keep_only_backdrop_additions(PixelPlane& classes, const PixelPlane& plain, const RgbaImage& image) {
    keep_wide_reach(classes, plain);
    keep_grainy_additions(classes, plain, image);
}

}  // namespace vitrell
