#pragma once
// How far a removal's alpha and colours lie from the truth: the matting benchmarks' alpha errors
// and what a user sees near the edge when the result is laid over a contrasting colour.

#include <array>
#include <optional>
#include <string_view>

#include "engine/image/rgba_image.hpp"

namespace vitrell::matte_quality {

enum class Metric {
    alpha_sad,          // Σ|α_out − α_true|, α in [0, 1], in thousands, for the whole scene
    alpha_mse,          // mean (α_out − α_true)², times 1000
    edge_error_magenta, // near the true edge: mean |channel difference| of both laid over magenta
    edge_error_grey,    // the same over mid grey
    fringe_share,       // near the true edge: share off by more than 10 in a channel over either colour, %
    eaten_share,        // true-opaque pixels (α = 255) the removal made mostly transparent (α < 128), %
    translucent_share,  // true-opaque pixels the removal left see-through (α < 230), %: eaten ones included
    left_over_share,    // true-background pixels (α = 0) the removal kept mostly opaque (α ≥ 128), %
    backdrop_warned,    // scenes whose result says the border shows no clear backdrop, % (not a score of the matte)
};
inline constexpr size_t METRIC_COUNT = 9;

// Absent where the scene has no pixel the metric is taken over (no edge, no opaque pixel).
using MetricValues = std::array<std::optional<double>, METRIC_COUNT>;

struct MetricColumn {
    Metric metric;
    std::string_view header;
    int decimals;
};

inline constexpr std::array<MetricColumn, METRIC_COUNT> METRIC_COLUMNS = {{
    {Metric::alpha_sad, "SAD (k)", 2},
    {Metric::alpha_mse, "MSE ×10³", 2},
    {Metric::edge_error_magenta, "edge Δ magenta", 1},
    {Metric::edge_error_grey, "edge Δ grey", 1},
    {Metric::fringe_share, "fringe %", 1},
    {Metric::eaten_share, "eaten %", 2},
    {Metric::translucent_share, "translucent %", 2},
    {Metric::left_over_share, "left over %", 2},
    {Metric::backdrop_warned, "warned %", 1},
}};

// Pixels within 3 px (chessboard distance) of a pixel with fractional true alpha, or whose
// neighbourhood of that size holds both a transparent and an opaque truth pixel.
inline constexpr int EDGE_REACH = 3;
// A channel difference above this over a contrasting colour shows as a fringe.
inline constexpr int FRINGE_LEVEL = 10;
// A true-opaque pixel the result leaves below these alphas is eaten, or at least see-through.
inline constexpr uint8_t EATEN_BELOW = 128;
inline constexpr uint8_t TRANSLUCENT_BELOW = 230;

// Both images are straight RGBA of the same size; the truth covers the whole scene. Every metric
// but backdrop_warned, which the caller reads off the result.
MetricValues score_matte(const RgbaImage& truth, const RgbaImage& output);

}  // namespace vitrell::matte_quality
