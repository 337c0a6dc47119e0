#pragma once
// The scorer's markdown tables, per part and backdrop: a row per option set with each metric's
// mean over the images, the engine's CPU time relative to the first row's and the images the
// option set harms compared with the first row; then each metric's worst image per option set.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "matte_quality_metrics.hpp"
#include "matte_quality_scenes.hpp"
#include "matte_quality_truth.hpp"

namespace vitrell::matte_quality {

struct OptionResults {
    std::string_view option_name;
    std::vector<MetricValues> per_image;  // in the order of the backdrop's image names
    double cpu_seconds = 0;               // the engine's process CPU time over all of them
};

// `rows` front is the reference the CPU and harm columns compare with.
void print_backdrop_tables(std::ostream& out, TruthPart part, const Backdrop& backdrop,
                           const std::vector<std::string>& image_names, const std::vector<OptionResults>& rows);

// A row per image and option set, for finding which images a figure comes from.
void print_per_image_table(std::ostream& out, const std::vector<std::string>& image_names,
                           const std::vector<OptionResults>& rows);

}  // namespace vitrell::matte_quality
