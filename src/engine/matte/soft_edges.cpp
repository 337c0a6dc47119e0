// Each edge pixel I is taken as a mix I = a F + (1 - a) B of the known background colour B and an
// object colour F. B leaves a line of solutions; F is chosen among the object's pixels nearby: the
// one farthest from B whose direction from B agrees with the pixel's (the object's colour changes
// slowly, and an edge pixel mixes in the colour just inside it). Its projection gives a; the colour
// written is the pixel's own with the background's share taken out.
//
// The refined band grows from the background inward one ring at a time and goes on only where the
// ring before it was still partly covered, so a sharp edge costs one or two rings and a blurred
// one a few more. A glow or a soft shadow that climbs too gently for any ring to differ from the
// next stays as the hard matte keeps it: by colour alone it cannot be told from a light fill of
// the object with shading of its own (a folder, a cup), and a batch must never see through those.

#include "engine/matte/soft_edges.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/matte/edge_mix.hpp"
#include "engine/matte/level_median.hpp"
#include "engine/matte/plane_regions.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// Object pixels up to this many rings from the background are considered.
constexpr uint8_t MAX_RING = 16;
// F is looked for within this many pixels of the edge pixel.
constexpr uint32_t SAMPLE_REACH = 3;
// A pixel short of the object colour by no more than this many levels, plus NOISE_MARGINS times
// the object's own noise, is fully covered; below MIN_COVERAGE on the background side, a pixel is
// not covered.
constexpr float FULL_MARGIN_LEVELS = 8.0f;
constexpr float NOISE_MARGINS = 2.5f;
constexpr float MIN_COVERAGE = 0.05f;
constexpr float SHADING_COVERAGE = 0.75f;
// How far (in levels) a pixel may lie off the line from B to F, at least, and as a share of its own
// distance from B, to count as a mix of the two.
constexpr float OFF_LINE_LEVELS = 6.0f;
constexpr float OFF_LINE_SHARE = 0.25f;
// An object colour nearer the background than this many levels (Euclidean), or than
// CONTRAST_TOLERANCES times the matte's tolerance, leaves too short a line from B to F for the
// coverage to rise above the noise: such a pixel keeps the hard matte's answer. A navy object on a
// dark backdrop would otherwise come out see-through.
constexpr float MIN_CONTRAST_LEVELS = 48.0f;
constexpr float CONTRAST_TOLERANCES = 2.5f;

// An object with more than this share of its pixels within EDGE_BAND_RINGS of the background is
// mostly edge: thin strokes, or what is left of an object once the matte took its fill or its
// dark outline for background (a page of lines, a white shape whose black outline lies on black).
// Its first ring is then as likely a mix of two of its own colours as a mix with the background,
// and reading it as the latter makes much of the object see-through: it keeps the hard matte.
constexpr uint8_t EDGE_BAND_RINGS = 2;
constexpr double MOSTLY_EDGE_SHARE = 0.5;

constexpr uint8_t TRANSPARENT = 0;

// The mark of the pixels found partly covered by a ring.
constexpr uint8_t PARTLY_COVERED = 1;

class EdgeSolver {
public:
    EdgeSolver(const EdgeScene& scene, float full_margin)
        : scene_(scene), full_margin_(full_margin),
          min_contrast_(std::max(MIN_CONTRAST_LEVELS, CONTRAST_TOLERANCES * float(scene.tolerance))) {}

    // Pixel (x, y) as a mix; nothing when no object pixel nearby explains it as one. Only pixels
    // further in from the background serve as F: an edge pixel mixes in what lies inside it, never
    // the pixel beside it along the same ring (the middle of a line one or two pixels wide, whose
    // sides are as often the line's own lighter colour as a fade), nor the pixel beside it on the
    // way out (the dark outline of a letter is no part of the fill within). A pixel the matte
    // removed is never taken for fully covered: so near B, every direction agrees with it.
    [[nodiscard]] std::optional<EdgeMix> solve(uint32_t x, uint32_t y) const {
        const ColorF b = scene_.background.at(x, y);
        const uint8_t* p = scene_.image.pixel(x, y);
        const ColorF u{p[0] - b[0], p[1] - b[1], p[2] - b[2]};
        const float uu = dot(u, u);
        const float off_line_limit = std::max(OFF_LINE_LEVELS * OFF_LINE_LEVELS, OFF_LINE_SHARE * OFF_LINE_SHARE * uu);

        const uint8_t* best = nullptr;
        float best_vv = 0.0f;
        float best_uv = 0.0f;
        const uint8_t ring = scene_.rings.at(x, y);
        const uint32_t top = y > SAMPLE_REACH ? y - SAMPLE_REACH : 0;
        const uint32_t left = x > SAMPLE_REACH ? x - SAMPLE_REACH : 0;
        const uint32_t bottom = std::min(scene_.image.height() - 1, y + SAMPLE_REACH);
        const uint32_t right = std::min(scene_.image.width() - 1, x + SAMPLE_REACH);
        for (uint32_t qy = top; qy <= bottom; ++qy) {
            for (uint32_t qx = left; qx <= right; ++qx) {
                if (!scene_.kept_beyond_tolerance(qx, qy) || scene_.rings.at(qx, qy) <= ring) continue;
                const uint8_t* q = scene_.image.pixel(qx, qy);
                const ColorF v{q[0] - b[0], q[1] - b[1], q[2] - b[2]};
                const float vv = dot(v, v);
                const float uv = dot(u, v);
                if (uv <= 0.0f || vv <= best_vv || uu - uv * uv / vv > off_line_limit) continue;
                best = q;
                best_vv = vv;
                best_uv = uv;
            }
        }
        if (best == nullptr) return std::nullopt;
        const float farthest = std::sqrt(best_vv);
        if (farthest < min_contrast_) return std::nullopt;
        if (ring != 0 && farthest - best_uv / farthest <= full_margin_) return EdgeMix{1.0f, {p[0], p[1], p[2]}};
        return mix_toward(p, b, {float(best[0]), float(best[1]), float(best[2])});
    }

private:
    static float dot(const ColorF& a, const ColorF& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    const EdgeScene& scene_;
    float full_margin_;
    float min_contrast_;
};

// True when an object pixel one ring further in shows the same colour, within `margin` levels in
// every channel: the pixel is part of a band of the object's own colour (a dark outline), not a mix
// fading in. An edge that fades in differs from the pixel just inside it.
bool on_plateau(const EdgeScene& scene, uint32_t x, uint32_t y, uint8_t ring, float margin) {
    const uint8_t* p = scene.image.pixel(x, y);
    return any_neighbour8(x, y, scene.image.width(), scene.image.height(), [&](uint32_t nx, uint32_t ny) {
        if (scene.rings.at(nx, ny) != ring + 1 || !scene.kept_beyond_tolerance(nx, ny)) return false;
        const uint8_t* q = scene.image.pixel(nx, ny);
        for (int c = 0; c < 3; ++c) {
            if (float(std::abs(p[c] - q[c])) > margin) return false;
        }
        return true;
    });
}

// True when one of the eight neighbours lies on the ring before `ring` and was found partly covered.
bool follows_partly_covered(const PixelPlane& rings, const PixelPlane& taken, uint32_t x, uint32_t y, uint8_t ring) {
    return any_neighbour8(x, y, rings.width(), rings.height(), [&](uint32_t nx, uint32_t ny) {
        return rings.at(nx, ny) + 1 == ring && taken.at(nx, ny) != 0;
    });
}

// The object's noise: the median difference between neighbours across a row, over the object's
// pixels from ring 3 inward (as far as the rings go). Grain and compression noise make it large; a
// smooth shadow or a flat fill leave it near 0.
uint8_t object_noise(const EdgeScene& scene, std::span<const std::vector<PixelPosition>> inner_rings) {
    std::array<size_t, 256> counts{};
    size_t total = 0;
    for (const std::vector<PixelPosition>& ring : inner_rings) {
        for (const auto& [x, y] : ring) {
            if (x + 1 == scene.image.width() || scene.rings.at(x + 1, y) < 3 || !scene.kept_beyond_tolerance(x + 1, y)) {
                continue;
            }
            const uint8_t* p = scene.image.pixel(x, y);
            int largest = 0;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(p[c] - p[c + 4]));
            ++counts[size_t(largest)];
            ++total;
        }
    }
    return detail::median_level(counts, total);
}

bool mostly_edge(const PixelPlane& rings) {
    size_t kept = 0;
    size_t near_edge = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        const uint8_t ring = rings.data()[i];
        kept += ring != 0;
        near_edge += ring != 0 && ring <= EDGE_BAND_RINGS;
    }
    return double(near_edge) > MOSTLY_EDGE_SHARE * double(kept);
}

}  // namespace

void soften_edges(RgbaImage& image, const BackgroundField& background, const PixelPlane& distance, uint8_t tolerance) {
    const uint32_t width = image.width();
    const uint32_t height = image.height();
    // One ring beyond the farthest looked at, so that "beyond" can be told.
    constexpr uint8_t ring_limit = MAX_RING + 1;
    const PixelPlane rings = chessboard_distance(width, height, ring_limit,
                                                 [&](uint32_t x, uint32_t y) { return image.pixel(x, y)[3] == TRANSPARENT; });
    if (mostly_edge(rings)) return;
    const EdgeScene scene{image, background, distance, rings, tolerance};

    // The object's rings in order, and before them the background's outermost ring: the removed
    // neighbours of the first.
    std::array<std::vector<PixelPosition>, MAX_RING + 1> ring_pixels;
    for (uint32_t y = 0; y < height; ++y) {
        throw_if_stopped();
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t ring = rings.at(x, y);
            if (ring != 0 && ring <= MAX_RING && scene.kept_beyond_tolerance(x, y)) ring_pixels[ring].push_back({x, y});
        }
    }
    std::vector<PixelPosition>& outer_ring = ring_pixels[0];
    for (const auto& [x, y] : ring_pixels[1]) {
        any_neighbour8(x, y, width, height, [&](uint32_t nx, uint32_t ny) {
            if (rings.at(nx, ny) == 0) outer_ring.push_back({nx, ny});
            return false;
        });
    }
    // Each once, in row order like the other rings.
    const auto row_order = [](const PixelPosition& p) { return std::pair{p.y, p.x}; };
    std::ranges::sort(outer_ring, {}, row_order);
    outer_ring.erase(std::ranges::unique(outer_ring, {}, row_order).begin(), outer_ring.end());

    PixelPlane taken(width, height);
    std::vector<RefinedPixel> refined;
    const float full_margin = FULL_MARGIN_LEVELS + NOISE_MARGINS * object_noise(scene, std::span(ring_pixels).subspan(3));
    const EdgeSolver solver(scene, full_margin);
    StopCheckEvery stop_check(4096);
    for (uint8_t ring = 0; ring <= MAX_RING; ++ring) {
        for (const auto& [x, y] : ring_pixels[ring]) {
            stop_check.tick();
            if (taken.at(x, y) != 0 || (ring >= 2 && !follows_partly_covered(rings, taken, x, y, ring))) continue;
            if (ring >= 1 && on_plateau(scene, x, y, ring, full_margin)) continue;
            const std::optional<EdgeMix> mix = solver.solve(x, y);
            if (!mix || mix->coverage >= 1.0f || (ring == 0 && mix->coverage < MIN_COVERAGE)) continue;
            // Past the first ring, a pixel nearly as far from B as the pixels just inside it is the
            // object's own shading, not an edge still fading in.
            if (ring >= 2 && mix->coverage >= SHADING_COVERAGE) continue;
            taken.at(x, y) = PARTLY_COVERED;
            refined.push_back({x, y, *mix});
        }
    }
    // Written last: every solve reads the pixels as they came.
    for (const RefinedPixel& r : refined) {
        uint8_t* p = image.pixel(r.x, r.y);
        std::copy(r.mix.color.begin(), r.mix.color.end(), p);
        p[3] = static_cast<uint8_t>(std::lround(r.mix.coverage * 255.0f));
    }
}

}  // namespace vitrell
