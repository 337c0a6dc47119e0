/*
 * Both functions walk lists with one entry per image and skip a metric where an image has no value
 * for it. One folds a single list into a mean and a worst case per metric; the other pairs two
 * lists by index and measures how far the candidate rises above the reference. Neither keeps state
 * between calls.
 */
#include "matte_quality_summary.hpp"

#include <stdexcept>

namespace vitrell::matte_quality {

MetricSummaries summarise(const std::vector<MetricValues>& per_image) {
    MetricSummaries summaries{};
    for (const MetricColumn& column : METRIC_COLUMNS) {
        MetricSummary& summary = summaries[size_t(column.metric)];
        double sum = 0;
        size_t count = 0;
        for (size_t image = 0; image < per_image.size(); ++image) {
            const std::optional<double>& value = per_image[image][size_t(column.metric)];
            if (!value) continue;
            sum += *value;
            ++count;
            if (!summary.worst || *value > *summary.worst) {
                summary.worst = *value;
                summary.worst_image = image;
            }
        }
        // A metric no image has keeps an empty mean, which also avoids dividing by zero.
        if (count > 0) summary.mean = sum / static_cast<double>(count);
    }
    return summaries;
}

Harm harm_against(const std::vector<MetricValues>& reference, const std::vector<MetricValues>& candidate) {
    if (reference.size() != candidate.size()) throw std::logic_error("harm compares results on different images");
    Harm harm;
    for (size_t image = 0; image < candidate.size(); ++image) {
        bool harmed = false;
        for (Metric metric : HARM_METRICS) {
            const std::optional<double>& base = reference[image][size_t(metric)];
            const std::optional<double>& value = candidate[image][size_t(metric)];
            if (!base || !value) continue;
            const double excess = *value - *base;
            // A rise of exactly the margin passes: 2.0 to 3.0 is no harm, 2.0 to 3.5 is.
            if (excess <= HARM_MARGIN) continue;
            harmed = true;
            if (!harm.largest_excess || excess > *harm.largest_excess) {
                harm.largest_excess = excess;
                harm.largest_metric = metric;
                harm.largest_image = image;
            }
        }
        // Counts an image once, however many of its metrics exceed the margin.
        if (harmed) ++harm.harmed_images;
    }
    return harm;
}

}  // namespace vitrell::matte_quality
