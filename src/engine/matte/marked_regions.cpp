#include "engine/matte/marked_regions.hpp"

#include <array>
#include <span>
#include <vector>

#include "engine/matte/pixel_tolerance.hpp"
#include "engine/matte/plane_regions.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

constexpr uint8_t OUTSIDE_TOLERANCE = 0;
constexpr uint8_t WITHIN = 1;
constexpr uint8_t REACHED = 2;

bool inside(ImagePoint point, uint32_t width, uint32_t height) { return point.x < width && point.y < height; }

// A kept region is narrowed to the part reached from its point through passages at least
// 2 * reach + 1 pixels wide (and reach pixels on from there), for the first of these reaches that
// keeps it off the image's border: a white page the border fill took through the gaps of its
// outline is as white as the backdrop it joined, and keeping all of it would keep the backdrop.
constexpr std::array<uint8_t, 3> KEEP_REACHES = {1, 2, 4};

bool touches_border(const PixelPlane& plane, uint8_t value) {
    const uint32_t width = plane.width();
    const uint32_t height = plane.height();
    for (uint32_t x = 0; x < width; ++x) {
        if (plane.at(x, 0) == value || plane.at(x, height - 1) == value) return true;
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (plane.at(0, y) == value || plane.at(width - 1, y) == value) return true;
    }
    return false;
}

// `region` holds REACHED on the region grown from `point`; narrows it as KEEP_REACHES says, or
// leaves it whole where the point lies in a thin part or no reach keeps it off the border.
void narrow_kept_region(PixelPlane& region, ImagePoint point) {
    if (!touches_border(region, REACHED)) return;
    const uint32_t width = region.width();
    const uint32_t height = region.height();
    std::vector<PixelRun> runs;
    for (const uint8_t reach : KEEP_REACHES) {
        throw_if_stopped();
        const PixelPlane depth = chessboard_distance(width, height, uint8_t(reach + 1),
                                                     [&](uint32_t x, uint32_t y) { return region.at(x, y) != REACHED; });
        if (depth.at(point.x, point.y) <= reach) return;
        constexpr uint8_t SHALLOW = 0, DEEP = 1, CORE = 2;
        PixelPlane core(width, height, SHALLOW);
        for (size_t i = 0; i < core.size(); ++i) core.data()[i] = depth.data()[i] > reach ? DEEP : SHALLOW;
        take_region(core, point.x, point.y, DEEP, CORE, runs);
        const PixelPlane from_core = chessboard_distance(width, height, uint8_t(reach + 1),
                                                         [&](uint32_t x, uint32_t y) { return core.at(x, y) == CORE; });
        PixelPlane narrowed(width, height, OUTSIDE_TOLERANCE);
        for (size_t i = 0; i < narrowed.size(); ++i) {
            if (region.data()[i] == REACHED && from_core.data()[i] <= reach) narrowed.data()[i] = REACHED;
        }
        if (!touches_border(narrowed, REACHED)) {
            region = std::move(narrowed);
            return;
        }
    }
}

// Marks `value` on the region each point grows; `within` is reused between points.
void mark_regions(const RgbaImage& image, std::span<const ImagePoint> points, Tolerance tolerance, uint8_t value,
                  PixelPlane& within, PixelPlane& marked) {
    std::vector<PixelRun> runs;
    for (const ImagePoint point : points) {
        if (!inside(point, image.width(), image.height())) continue;
        throw_if_stopped();
        const uint8_t* under = image.pixel(point.x, point.y);
        const Rgb colour{under[0], under[1], under[2]};
        for (uint32_t y = 0; y < image.height(); ++y) {
            const uint8_t* pixels = image.row(y);
            uint8_t* row = within.row(y);
            for (uint32_t x = 0; x < image.width(); ++x) {
                row[x] = detail::within_tolerance(pixels + size_t{x} * 4, colour, tolerance.level()) ? WITHIN
                                                                                                     : OUTSIDE_TOLERANCE;
            }
        }
        take_region(within, point.x, point.y, WITHIN, REACHED, runs);
        if (value == MARKED_KEEP) {
            narrow_kept_region(within, point);
            for (size_t i = 0; i < within.size(); ++i) {
                if (within.data()[i] == REACHED) marked.data()[i] = value;
            }
        } else {
            set_runs(marked, runs, value);
        }
    }
}

}  // namespace

PixelPlane marked_regions(const RgbaImage& image, const RegionMarks& marks, Tolerance tolerance) {
    PixelPlane marked(image.width(), image.height(), UNMARKED);
    PixelPlane within(image.width(), image.height());
    // Keeps last, so that they win over removals.
    mark_regions(image, marks.remove, tolerance, MARKED_REMOVE, within, marked);
    mark_regions(image, marks.keep, tolerance, MARKED_KEEP, within, marked);
    return marked;
}

RegionMarks reduced_by(RegionMarks marks, uint32_t factor) {
    if (factor <= 1) return marks;
    for (auto* points : {&marks.remove, &marks.keep}) {
        for (ImagePoint& point : *points) point = {point.x / factor, point.y / factor};
    }
    return marks;
}

size_t marks_outside(const RegionMarks& marks, uint32_t width, uint32_t height) {
    size_t count = 0;
    for (const auto* points : {&marks.remove, &marks.keep}) {
        for (const ImagePoint point : *points) count += inside(point, width, height) ? 0 : 1;
    }
    return count;
}

void clear_marked_removals(RgbaImage& image, const PixelPlane& marked) {
    uint8_t* pixels = image.data();
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked.data()[i] == MARKED_REMOVE) pixels[i * 4 + 3] = 0;
    }
}

void restore_marked_keeps(RgbaImage& image, const RgbaImage& original, const PixelPlane& marked) {
    uint8_t* pixels = image.data();
    const uint8_t* before = original.data();
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked.data()[i] != MARKED_KEEP) continue;
        for (size_t channel = 0; channel < 3; ++channel) pixels[i * 4 + channel] = before[i * 4 + channel];
        pixels[i * 4 + 3] = 255;
    }
}

}  // namespace vitrell
