// The refined background removal works on a plane of pixel classes: pixels within tolerance of
// the background, the background found (reached from a border seed, or enclosed and cleared on
// request) and the object. Alpha is read off the classes, then the edges are softened on request.

#include "engine/matte/refined_matte.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/matte/background_field.hpp"
#include "engine/matte/background_surface.hpp"
#include "engine/matte/drift_following.hpp"
#include "engine/matte/marked_regions.hpp"
#include "engine/matte/pixel_classes.hpp"
#include "engine/matte/pixel_plane.hpp"
#include "engine/matte/plane_regions.hpp"
#include "engine/matte/seed_points.hpp"
#include "engine/matte/soft_edges.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// The classes of pixel_classes.hpp, and two more for the passes here.
enum RefinedPixelClass : uint8_t {
    ENCLOSED_SEEN = FIRST_FREE_CLASS,  // within tolerance, enclosed by the object, kept
    OBJECT_SEEN,                       // object, looked at as a possible speck and kept
};

// An enclosed region at least this large is background whatever its place: a big share of the
// image is no highlight.
constexpr size_t LARGE_HOLE_SHARE = 2000;  // one pixel in this many
constexpr size_t LARGE_HOLE_MIN = 64;
// A smaller one counts as background where a thin wall parts it from the outer background (the
// inside of a letter, of a ring), not where it sits deep in the object (a highlight in an eye).
constexpr size_t SMALL_HOLE_MIN = 3;
constexpr uint8_t THIN_WALL_MIN = 6;
// Holes within holes are looked for this many levels deep.
constexpr int ENCLOSED_ROUNDS = 4;
// A backdrop has grain from this level on (see Grain); a hole in it keeps at least this share.
constexpr double MEASURABLE_GRAIN = 1.0;
constexpr double GRAIN_SHARE = 0.5;
// On a backdrop without grain, an enclosed region's rim is the object's edge when the light pixels
// around it (up to LIGHT_RIM times the tolerance from the backdrop) form a band one pixel deep, as
// an edge's partly covered pixels do: where the second step out is light about as often as the
// first (SHADED_RIM_SHARE), the region is part of a larger light area with shading of its own.
constexpr int LIGHT_RIM = 3;
constexpr double SHADED_RIM_SHARE = 0.5;
// Left-over specks of a drifting background (paper grain): at most this many pixels, and at most
// FAINT_SPECK times the tolerance away from the local background.
constexpr size_t SPECK_PIXELS = 24;
constexpr int FAINT_SPECK = 2;
PixelPlane classify(const PixelPlane& distance, uint8_t tolerance) {
    PixelPlane classes(distance.width(), distance.height());
    for (size_t i = 0; i < distance.size(); ++i) classes.data()[i] = distance.data()[i] <= tolerance ? WITHIN_TOLERANCE : OBJECT;
    return classes;
}

void clear_seeded(PixelPlane& classes) {
    std::vector<PixelRun> runs;
    for (const SeedPoint& seed : edge_seed_points(classes.width(), classes.height())) {
        take_region(classes, seed.x, seed.y, WITHIN_TOLERANCE, BACKGROUND, runs);
    }
}

template <class Visit>
void for_each_region(PixelPlane& classes, uint8_t from, uint8_t seen, Visit&& visit) {
    std::vector<PixelRun> runs;
    for (uint32_t y = 0; y < classes.height(); ++y) {
        throw_if_stopped();
        for (uint32_t x = 0; x < classes.width(); ++x) {
            if (classes.at(x, y) != from) continue;
            take_region(classes, x, y, from, seen, runs);
            visit(runs);
        }
    }
}

size_t pixel_count(const std::vector<PixelRun>& runs) {
    size_t count = 0;
    for (const PixelRun& run : runs) count += run.x_end - run.x_begin;
    return count;
}

// The smallest and the largest value of a plane over a region.
std::pair<uint8_t, uint8_t> range_over(const std::vector<PixelRun>& runs, const PixelPlane& plane) {
    std::pair<uint8_t, uint8_t> range{255, 0};
    for (const PixelRun& run : runs) {
        const auto [low, high] = std::minmax_element(plane.row(run.y) + run.x_begin, plane.row(run.y) + run.x_end);
        range = {std::min(range.first, *low), std::max(range.second, *high)};
    }
    return range;
}

// The mean difference, in distance from the background colour, between neighbours along a row:
// noise, paper and compression raise it, smooth shading leaves it low.
class Grain {
public:
    void add_run(const PixelPlane& distance, uint32_t y, uint32_t x_begin, uint32_t x_end) {
        const uint8_t* row = distance.row(y);
        for (uint32_t x = x_begin; x + 1 < x_end; ++x) sum_ += std::abs(row[x + 1] - row[x]);
        pairs_ += x_end - x_begin - 1;
    }
    [[nodiscard]] double mean() const { return pairs_ == 0 ? 0.0 : sum_ / double(pairs_); }

private:
    double sum_ = 0.0;
    size_t pairs_ = 0;
};

// Over the pixels of class `of`.
double grain_of_class(const PixelPlane& classes, const PixelPlane& distance, uint8_t of) {
    Grain grain;
    for (uint32_t y = 0; y < classes.height(); ++y) {
        const uint8_t* row = classes.row(y);
        for (uint32_t x = 0; x < classes.width();) {
            if (row[x] != of) {
                ++x;
                continue;
            }
            const uint32_t begin = x;
            while (x < classes.width() && row[x] == of) ++x;
            grain.add_run(distance, y, begin, x);
        }
    }
    return grain.mean();
}

double grain_of_region(const std::vector<PixelRun>& runs, const PixelPlane& distance) {
    Grain grain;
    for (const PixelRun& run : runs) grain.add_run(distance, run.y, run.x_begin, run.x_end);
    return grain.mean();
}

// True when the region surrounds pixels of the object: print on a page, a card's face, text in a
// speech bubble. The inside of a letter or a ring holds nothing.
bool surrounds_object(const std::vector<PixelRun>& runs) {
    uint32_t left = std::numeric_limits<uint32_t>::max(), right = 0;
    uint32_t top = std::numeric_limits<uint32_t>::max(), bottom = 0;
    for (const PixelRun& run : runs) {
        left = std::min(left, run.x_begin), right = std::max(right, run.x_end);
        top = std::min(top, run.y), bottom = std::max(bottom, run.y + 1);
    }
    // Within the region's box: the region, and what is reached from the box's edge around it.
    constexpr uint8_t OTHER = 0, REGION = 1, OUTSIDE = 2;
    PixelPlane box(right - left, bottom - top, OTHER);
    for (const PixelRun& run : runs) {
        uint8_t* row = box.row(run.y - top);
        std::fill(row + (run.x_begin - left), row + (run.x_end - left), REGION);
    }
    std::vector<PixelRun> reached;
    for (uint32_t x = 0; x < box.width(); ++x) {
        take_region(box, x, 0, OTHER, OUTSIDE, reached);
        take_region(box, x, box.height() - 1, OTHER, OUTSIDE, reached);
    }
    for (uint32_t y = 0; y < box.height(); ++y) {
        take_region(box, 0, y, OTHER, OUTSIDE, reached);
        take_region(box, box.width() - 1, y, OTHER, OUTSIDE, reached);
    }
    return std::find(box.data(), box.data() + box.size(), OTHER) != box.data() + box.size();
}

// True when the light pixels around the region reach two steps out about as often as one: shading
// that fades into it, not an edge.
bool has_shaded_rim(const PixelPlane& classes, const PixelPlane& distance, const std::vector<PixelRun>& runs,
                    uint8_t tolerance) {
    const int light = LIGHT_RIM * tolerance;
    const uint32_t width = classes.width();
    const uint32_t height = classes.height();
    size_t first = 0;
    size_t second = 0;
    const auto light_object = [&](uint32_t x, uint32_t y) { return classes.at(x, y) == OBJECT && distance.at(x, y) <= light; };
    for (const PixelRun& run : runs) {
        for (uint32_t x = run.x_begin; x < run.x_end; ++x) {
            any_neighbour4(x, run.y, width, height, [&](uint32_t nx, uint32_t ny) {
                if (!light_object(nx, ny)) return false;
                ++first;
                // One more step straight out, away from the region.
                const int64_t fx = int64_t{nx} * 2 - x;
                const int64_t fy = int64_t{ny} * 2 - run.y;
                if (fx >= 0 && fy >= 0 && fx < width && fy < height && light_object(uint32_t(fx), uint32_t(fy))) ++second;
                return false;
            });
        }
    }
    return first > 0 && double(second) >= SHADED_RIM_SHARE * double(first);
}

// One round: the enclosed regions that count as holes against the background found so far. The
// distances to that background, and its grain (`outer_grain`, measured once, before anything
// enclosed is cleared), are worked out only when some enclosed region is large enough to matter.
size_t clear_enclosed_once(PixelPlane& classes, const PixelPlane& distance, uint8_t tolerance,
                           std::optional<double>& outer_grain) {
    std::vector<std::vector<PixelRun>> candidates;
    for_each_region(classes, WITHIN_TOLERANCE, ENCLOSED_SEEN, [&](const std::vector<PixelRun>& runs) {
        if (pixel_count(runs) >= SMALL_HOLE_MIN) candidates.push_back(runs);
    });
    std::replace(classes.data(), classes.data() + classes.size(), uint8_t{ENCLOSED_SEEN}, uint8_t{WITHIN_TOLERANCE});
    if (candidates.empty()) return 0;

    // A hole shows the backdrop itself, grain and all: where the backdrop has grain (noise, paper,
    // compression), an enclosed region without it is a clean fill of the object's.
    if (!outer_grain) outer_grain = grain_of_class(classes, distance, BACKGROUND);
    const PixelPlane to_outer = chessboard_distance(classes.width(), classes.height(), 255, [&](uint32_t x, uint32_t y) {
        return classes.at(x, y) == BACKGROUND;
    });
    const size_t large = std::max(LARGE_HOLE_MIN, classes.size() / LARGE_HOLE_SHARE);
    size_t cleared = 0;
    for (const std::vector<PixelRun>& runs : candidates) {
        const size_t size = pixel_count(runs);
        const uint8_t wall = range_over(runs, to_outer).first;
        const double thin_wall = std::max<double>(THIN_WALL_MIN, std::sqrt(double(size)) / 2);
        if (size < large && wall > thin_wall) continue;
        if (*outer_grain >= MEASURABLE_GRAIN) {
            if (grain_of_region(runs, distance) < *outer_grain * GRAIN_SHARE) continue;
        } else if (surrounds_object(runs) || has_shaded_rim(classes, distance, runs, tolerance)) {
            // A flat backdrop shows no grain to match: a white page inside an icon looks the same.
            // What sets it apart is what the object adds to it, print inside or shading around.
            continue;
        }
        set_runs(classes, runs, BACKGROUND);
        ++cleared;
    }
    return cleared;
}

size_t clear_enclosed(PixelPlane& classes, const PixelPlane& distance, uint8_t tolerance) {
    // A counter inside a letter inside a seal's ring sits behind a thin wall only once the inside
    // of the ring is cleared: each round measures walls against what the rounds before cleared.
    std::optional<double> outer_grain;
    size_t cleared = 0;
    for (int round = 0; round < ENCLOSED_ROUNDS; ++round) {
        const size_t cleared_now = clear_enclosed_once(classes, distance, tolerance, outer_grain);
        if (cleared_now == 0) break;
        cleared += cleared_now;
    }
    return cleared;
}

bool touches_background(const PixelPlane& classes, const std::vector<PixelRun>& runs) {
    for (const PixelRun& run : runs) {
        for (uint32_t x = run.x_begin; x < run.x_end; ++x) {
            if (any_neighbour4(x, run.y, classes.width(), classes.height(),
                               [&](uint32_t nx, uint32_t ny) { return classes.at(nx, ny) == BACKGROUND; })) {
                return true;
            }
        }
    }
    return false;
}

void clear_specks(PixelPlane& classes, const PixelPlane& distance, uint8_t tolerance) {
    const int faint = FAINT_SPECK * tolerance;
    for_each_region(classes, OBJECT, OBJECT_SEEN, [&](const std::vector<PixelRun>& runs) {
        if (pixel_count(runs) > SPECK_PIXELS || !touches_background(classes, runs)) return;
        if (range_over(runs, distance).second <= faint) set_runs(classes, runs, BACKGROUND);
    });
}

// The plain matte's classes: the background reached from the border seeds through pixels within
// tolerance of the one colour. The plain matte paints its fills in a sentinel colour picked from
// the seed pixels; when that is the very colour removed, every pixel within tolerance reads as
// filled. Regions marked to keep are object from the start: a barrier no fill crosses.
PixelPlane seeded_classes(const RgbaImage& image, const PixelPlane& distance, uint8_t tolerance,
                          std::optional<Rgb> uniform_target, const PixelPlane* marked) {
    PixelPlane classes = classify(distance, tolerance);
    if (marked) {
        for (size_t i = 0; i < classes.size(); ++i) {
            if (marked->data()[i] == MARKED_KEEP) classes.data()[i] = OBJECT;
        }
    }
    if (uniform_target && sentinel_color(image) == *uniform_target) {
        std::replace(classes.data(), classes.data() + classes.size(), uint8_t{WITHIN_TOLERANCE}, uint8_t{BACKGROUND});
    } else {
        clear_seeded(classes);
    }
    return classes;
}

// Alpha 0 on the background found, 255 elsewhere; the number of enclosed regions cleared.
// `drift`, when the background drifts, holds the distances to its local colour and the level they
// are compared with; `distance` and `tolerance` are the one colour's. `marked`, when the user marked
// regions, holds them: a removed one is background whatever the passes found.
size_t remove_background(RgbaImage& image, const PixelPlane& distance, uint8_t tolerance, std::optional<Rgb> uniform_target,
                         const DriftDistance* drift, const MatteRefinements& refinements, const PixelPlane* marked) {
    PixelPlane classes = seeded_classes(image, drift ? drift->distance : distance, drift ? drift->level : tolerance,
                                        drift ? std::nullopt : uniform_target, marked);
    if (drift) {
        keep_only_backdrop_additions(classes, seeded_classes(image, distance, tolerance, uniform_target, marked), image);
    }
    throw_if_stopped();
    const PixelPlane& followed = drift ? drift->distance : distance;
    const uint8_t level = drift ? drift->level : tolerance;
    const size_t cleared_holes = refinements.clear_holes ? clear_enclosed(classes, followed, level) : 0;
    if (drift) clear_specks(classes, followed, level);
    if (marked) {
        for (size_t i = 0; i < classes.size(); ++i) {
            if (marked->data()[i] == MARKED_REMOVE) classes.data()[i] = BACKGROUND;
        }
    }
    throw_if_stopped();
    uint8_t* pixels = image.data();
    for (size_t i = 0; i < classes.size(); ++i) pixels[i * 4 + 3] = classes.data()[i] == BACKGROUND ? 0 : 255;
    return cleared_holes;
}

}  // namespace

RefinedMatte refined_background_removal(RgbaImage image, Tolerance tolerance, Rgb background,
                                        const MatteRefinements& refinements,
                                        const std::optional<BackgroundSurface>& surface, const RegionMarks& marks) {
    if (image.empty()) return {std::move(image), 0};
    std::optional<PixelPlane> marked;
    if (!marks.empty()) marked = marked_regions(image, marks, tolerance);
    // A kept region leaves the matte as the source shows it: the passes below may draw over its edge.
    std::optional<RgbaImage> original;
    if (!marks.keep.empty()) original = image.clone();
    const uint8_t level = tolerance.level();
    const PixelPlane distance = background_distance(image, BackgroundField(background));
    const bool follow_drift = refinements.uneven_background && surface;
    std::optional<DriftDistance> drift;
    if (follow_drift) drift = drift_distance(image, *surface, distance, level);
    throw_if_stopped();
    const size_t cleared_holes = remove_background(image, distance, level, background, drift ? &*drift : nullptr,
                                                   refinements, marked ? &*marked : nullptr);
    throw_if_stopped();
    if (refinements.edges == EdgeMode::soft) {
        if (drift) {
            soften_edges(image, surface->field, drift->distance, drift->level);
        } else {
            soften_edges(image, BackgroundField(background), distance, level);
        }
    }
    if (original) restore_marked_keeps(image, *original, *marked);
    return {std::move(image), cleared_holes};
}

RefinedMatte refined_background_removal(RgbaImage image, Tolerance tolerance, Rgb background,
                                        const MatteRefinements& refinements) {
    std::optional<BackgroundSurface> surface;
    if (refinements.uneven_background) surface = estimate_background_surface(image, background, tolerance.level());
    return refined_background_removal(std::move(image), tolerance, background, refinements, surface);
}

}  // namespace vitrell
