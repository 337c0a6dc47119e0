#pragma once
// What the log points out about a file that was written all the same: a result with nothing left
// in it, a source whose data was cut short, a background removal that found no background, a
// border that shows no clear backdrop.

#include <string>
#include <string_view>
#include <vector>

#include "engine/processor.hpp"

namespace vitrell::batch {

// The automatic mode's backdrop is shared by few of the border's pixels; the preview says so too.
inline constexpr std::string_view BACKDROP_UNCERTAIN_NOTE = "边框颜色不统一，可能没有可去除的背景";

// The notes for one result, in a fixed order; empty when nothing deserves a second look.
[[nodiscard]] std::vector<std::string> result_notes(const ProcessedImage& processed);

}  // namespace vitrell::batch
