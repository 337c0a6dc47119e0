#pragma once
// The scorer's markdown tables: one per backdrop, a row per option set, each metric averaged over
// the images, and the engine's CPU time relative to the first row's.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "matte_quality_metrics.hpp"
#include "matte_quality_scenes.hpp"

namespace vitrell::matte_quality {

struct OptionResults {
    std::string_view option_name;
    std::vector<MetricValues> per_image;  // in the order of the backdrop's image names
    double cpu_seconds = 0;               // the engine's process CPU time over all of them
};

// `rows` front is the reference the CPU column divides by.
void print_backdrop_table(std::ostream& out, const Backdrop& backdrop, size_t image_count,
                          const std::vector<OptionResults>& rows);

// A row per image and option set, for finding which images a figure comes from.
void print_per_image_table(std::ostream& out, const std::vector<std::string>& image_names,
                           const std::vector<OptionResults>& rows);

}  // namespace vitrell::matte_quality
