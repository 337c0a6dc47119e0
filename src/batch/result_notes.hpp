#pragma once
// What the log points out about a file that was written all the same: a source whose data was cut
// short or whose colour profile was left out, a result with nothing left in it, a background
// removal that found no background, a border that shows no clear backdrop, and every sign that
// marks the result for review.

#include <string>
#include <string_view>
#include <vector>

#include "engine/processor.hpp"

namespace vitrell::batch {

// The automatic mode's backdrop is shared by few of the border's pixels; the preview says so too.
inline constexpr std::string_view BACKDROP_UNCERTAIN_NOTE = "边框颜色不统一，可能没有可去除的背景";
// The backdrop drifts (a scan's fall-off, a studio gradient) and was compared with one colour.
inline constexpr std::string_view BACKDROP_DRIFT_NOTE =
    "背景颜色不均匀（扫描件、渐变或阴影），可开启“背景不均匀”（--uneven）或把“优化”设为“自动”（--refine auto）";

// What the result says of its backdrop: none seen, or a drift that was not followed; empty when
// neither. The preview shows it too.
[[nodiscard]] std::string_view backdrop_note(const ProcessedImage& processed);

// The notes for one result, in a fixed order: a source cut short, a colour profile left out, marked
// points that lay outside the image, then every sign that marks the result for review (result_flags). Empty when nothing deserves a second look.
[[nodiscard]] std::vector<std::string> result_notes(const ProcessedImage& processed);

// What the removal did beyond the options' plain reading, for the line that reports the file:
// the refinements an automatic choice picked, the enclosed regions cleared. Empty when nothing.
[[nodiscard]] std::string result_details(const ProcessedImage& processed, const MatteRefinements& asked);

// "已清除封闭区域 N 处", or nothing for none.
[[nodiscard]] std::string cleared_holes_text(size_t count);

}  // namespace vitrell::batch
