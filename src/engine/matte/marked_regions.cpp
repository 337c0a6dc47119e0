#include "engine/matte/marked_regions.hpp"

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
        set_runs(marked, runs, value);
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
