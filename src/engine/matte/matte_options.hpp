#pragma once
// What decides which pixels are background and how their edge is drawn: the matte's share of a
// run's options.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/image/image_point.hpp"

namespace vitrell {

// How far each of red, green and blue may lie from the background colour for a pixel to count as
// background: 0..255.
class Tolerance {
public:
    constexpr explicit Tolerance(uint8_t level) : level_(level) {}

    // Any whole number, limited to the range.
    [[nodiscard]] static constexpr Tolerance clamped(long long value) {
        return Tolerance(static_cast<uint8_t>(std::clamp(value, 0LL, 255LL)));
    }

    [[nodiscard]] constexpr uint8_t level() const { return level_; }
    friend constexpr bool operator==(Tolerance, Tolerance) = default;

private:
    uint8_t level_;
};

// How the edge between the removed background and the kept object is drawn.
enum class EdgeMode {
    hard,  // alpha 0 or 255, colours as they are
    soft,  // fractional coverage along the edge, the background's colour taken out of edge pixels
};

// In the order of the window's edge list.
inline constexpr std::array<EdgeMode, 2> ALL_EDGE_MODES = {EdgeMode::hard, EdgeMode::soft};

// What a background removal may do beyond the border flood fill. With all of them off the result
// is exactly the flood fill's.
struct MatteRefinements {
    EdgeMode edges = EdgeMode::hard;
    // Background enclosed by the object (the inside of an o, of a ring) is cleared too.
    bool clear_holes = false;
    // The background's colour drifts across the image (a scan's lighting fall-off, a studio
    // backdrop): each pixel is compared with the background's local colour.
    bool uneven_background = false;
    // The program picks soft edges and uneven-background handling per image, from what its border
    // shows; the three choices above are not read then. Enclosed regions stay as they are.
    bool automatic = false;

    [[nodiscard]] constexpr bool any() const {
        return edges != EdgeMode::hard || clear_holes || uneven_background || automatic;
    }
    friend constexpr bool operator==(const MatteRefinements&, const MatteRefinements&) = default;
};

// Regions the user marked on one image, each by a pixel of the upright image (its Exif orientation
// applied): so a mark survives zoom, a resized preview and the reduced copy a preview may work on.
// Each grows from its point as the border fill would grow from there (the same tolerance, from the
// colour under the point).
struct RegionMarks {
    std::vector<ImagePoint> remove{};  // become background, wherever they lie
    std::vector<ImagePoint> keep{};    // protected: no removal or refinement takes any of it

    [[nodiscard]] bool empty() const { return remove.empty() && keep.empty(); }
    friend bool operator==(const RegionMarks&, const RegionMarks&) = default;
};

}  // namespace vitrell
