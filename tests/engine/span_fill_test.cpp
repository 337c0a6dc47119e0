#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "engine/span_fill.hpp"

namespace vitrell::detail {
namespace {

using Plane = std::vector<uint8_t>;

// Breadth-first fill one pixel at a time: what the span fill must produce.
Plane reference_fill(Plane plane, uint32_t w, uint32_t h, const std::vector<SeedPoint>& seeds) {
    for (const SeedPoint& seed : seeds) {
        if (plane[size_t{seed.y} * w + seed.x] != PLANE_INSIDE) continue;
        plane[size_t{seed.y} * w + seed.x] = PLANE_FILLED;
        std::deque<SeedPoint> queue{seed};
        while (!queue.empty()) {
            const SeedPoint p = queue.front();
            queue.pop_front();
            const auto visit = [&](uint32_t x, uint32_t y) {
                uint8_t& v = plane[size_t{y} * w + x];
                if (v == PLANE_INSIDE) {
                    v = PLANE_FILLED;
                    queue.push_back({x, y});
                }
            };
            if (p.x > 0) visit(p.x - 1, p.y);
            if (p.x + 1 < w) visit(p.x + 1, p.y);
            if (p.y > 0) visit(p.x, p.y - 1);
            if (p.y + 1 < h) visit(p.x, p.y + 1);
        }
    }
    return plane;
}

// Limits of 1 and 2 force nearly every span through the overflow marks and rescans.
constexpr size_t PENDING_LIMITS[] = {1, 2, 5, 1 << 20};

TEST(SpanFill, MatchesPixelFillOnRandomPlanes) {
    std::mt19937 random(4242);
    for (int round = 0; round < 400; ++round) {
        const uint32_t w = 1 + random() % 70;
        const uint32_t h = 1 + random() % 50;
        const unsigned inside_percent = 35 + random() % 40;  // around the percolation threshold
        Plane plane(size_t{w} * h);
        for (uint8_t& v : plane) v = random() % 100 < inside_percent ? PLANE_INSIDE : PLANE_OUTSIDE;
        std::vector<SeedPoint> seeds;
        for (int i = 0; i < 6; ++i) seeds.push_back({static_cast<uint32_t>(random() % w), static_cast<uint32_t>(random() % h)});
        const Plane expected = reference_fill(plane, w, h, seeds);
        for (const size_t limit : PENDING_LIMITS) {
            Plane actual = plane;
            fill_regions_from_seeds(actual.data(), w, h, seeds, limit);
            ASSERT_EQ(actual, expected) << "round " << round << ", " << w << "x" << h << ", limit " << limit;
        }
    }
}

// A one-pixel corridor that winds back and forth through the whole plane: one region whose
// every row is reached from both above and below, as deep as the plane is large.
Plane serpentine(uint32_t w, uint32_t h) {
    Plane plane(size_t{w} * h, PLANE_OUTSIDE);
    for (uint32_t y = 0; y < h; y += 2) {
        for (uint32_t x = 0; x < w; ++x) plane[size_t{y} * w + x] = PLANE_INSIDE;
        if (y + 1 < h) plane[size_t{y + 1} * w + ((y / 2) % 2 == 0 ? w - 1 : 0)] = PLANE_INSIDE;
    }
    return plane;
}

TEST(SpanFill, FollowsAWindingCorridorToItsEnd) {
    const uint32_t w = 301;
    const uint32_t h = 301;
    const Plane plane = serpentine(w, h);
    for (const size_t limit : PENDING_LIMITS) {
        Plane actual = plane;
        // Seeded at the far end, so the fill must turn at every row.
        fill_regions_from_seeds(actual.data(), w, h, std::vector<SeedPoint>{{w - 1, h - 1}}, limit);
        for (size_t i = 0; i < plane.size(); ++i) {
            ASSERT_EQ(actual[i], plane[i] == PLANE_INSIDE ? PLANE_FILLED : PLANE_OUTSIDE)
                << "pixel " << i << ", limit " << limit;
        }
    }
}

TEST(SpanFill, OneHugeRegionDoesNotExhaustTheStack) {
    const uint32_t w = 4000;
    const uint32_t h = 4000;
    Plane plane(size_t{w} * h, PLANE_INSIDE);
    fill_regions_from_seeds(plane.data(), w, h, std::vector<SeedPoint>{{w / 2, h / 2}},
                            pending_span_limit(plane.size()));
    EXPECT_EQ(std::count(plane.begin(), plane.end(), PLANE_FILLED), static_cast<long>(plane.size()));
}

TEST(SpanFill, LeavesOtherValuesAndUnseededRegionsAlone) {
    // 1 = inside, 0 = outside, 2 = filled already (by an earlier seed).
    const uint32_t w = 5;
    const uint32_t h = 3;
    Plane plane = {1, 1, 0, 1, 1,
                   0, 2, 0, 1, 0,
                   1, 1, 0, 0, 1};
    const std::vector<SeedPoint> seeds = {{1, 1}, {0, 0}, {2, 0}};
    fill_regions_from_seeds(plane.data(), w, h, seeds, pending_span_limit(plane.size()));
    EXPECT_EQ(plane, (Plane{2, 2, 0, 1, 1,
                            0, 2, 0, 1, 0,
                            1, 1, 0, 0, 1}));
}

}  // namespace
}  // namespace vitrell::detail
