#pragma once
// What the scorer's tables say about an option set on a backdrop's images: each metric's mean and
// its worst image, and the images the option set harms compared with the reference options.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "matte_quality_metrics.hpp"

namespace vitrell::matte_quality {

struct MetricSummary {
    std::optional<double> mean;   // over the images where the metric exists
    std::optional<double> worst;  // the largest value: every metric is an error
    size_t worst_image = 0;       // its index; the first such image on a tie
};

using MetricSummaries = std::array<MetricSummary, METRIC_COUNT>;

MetricSummaries summarise(const std::vector<MetricValues>& per_image);

// The shares a user sees as damage: an object eaten or see-through, or backdrop left standing.
inline constexpr std::array<Metric, 3> HARM_METRICS = {Metric::eaten_share, Metric::translucent_share,
                                                       Metric::left_over_share};
// Percentage points above the reference on one image that count as harm rather than noise.
inline constexpr double HARM_MARGIN = 1.0;

struct Harm {
    size_t harmed_images = 0;  // images where some harm metric exceeds the reference's by more than the margin
    // The largest such excess, in percentage points, with its metric and image; none when no image is harmed.
    std::optional<double> largest_excess;
    Metric largest_metric = Metric::eaten_share;
    size_t largest_image = 0;
};

// Per image against the reference's value on the same image; both lists are in the same image order.
Harm harm_against(const std::vector<MetricValues>& reference, const std::vector<MetricValues>& candidate);

}  // namespace vitrell::matte_quality
