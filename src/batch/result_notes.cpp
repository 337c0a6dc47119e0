/*
 * Turns the fields of a ProcessedImage into the Chinese phrases that the log shows. Nothing here
 * keeps state or changes the result; an empty return value means there is nothing to say. Cautions
 * and plain details are built separately, so run_batch can put them on different lines.
 */
#include "batch/result_notes.hpp"

#include "batch/option_texts.hpp"
#include "batch/result_flags.hpp"

namespace vitrell::batch {

namespace {

// Zero missing rows still means damage: the second wording then reports lost detail.
std::string truncation_note(const Truncation& truncation) {
    if (truncation.missing_rows > 0) {
        return "源文件数据不完整，只解码了一部分：缺少 " + std::to_string(truncation.missing_rows) + " 行";
    }
    return "源文件数据不完整，只解码了一部分：渐进或隔行图像缺少后续数据，细节不全";
}

// The views point at string literals, so they stay valid after the return.
std::string_view dropped_profile_note(DroppedProfile dropped) {
    switch (dropped) {
        case DroppedProfile::none: break;
        case DroppedProfile::other_colour_space: return "源文件的颜色配置文件（ICC）不是 RGB 的，与输出不符，结果中未保留";
        case DroppedProfile::unusable: return "源文件的颜色配置文件（ICC）已损坏或过大，结果中未保留";
    }
    return {};
}

}  // namespace

// When both flags are set, only the uncertain-backdrop note is returned.
std::string_view backdrop_note(const ProcessedImage& processed) {
    if (processed.backdrop_uncertain) return BACKDROP_UNCERTAIN_NOTE;
    if (processed.backdrop_drift_ignored) return BACKDROP_DRIFT_NOTE;
    return {};
}

std::vector<std::string> result_notes(const ProcessedImage& processed) {
    std::vector<std::string> notes;
    if (processed.truncation) notes.push_back(truncation_note(*processed.truncation));
    if (const std::string_view profile = dropped_profile_note(processed.metadata.dropped_profile); !profile.empty()) {
        // emplace_back is needed because a string_view does not convert to std::string implicitly.
        notes.emplace_back(profile);
    }
    if (processed.marks_outside > 0) {
        notes.push_back("有 " + std::to_string(processed.marks_outside) + " 个标记点在图片之外，已忽略");
    }
    for (const ResultSign sign : result_signs(processed)) notes.push_back(sign_text(sign, processed));
    return notes;
}

std::string cleared_holes_text(size_t count) {
    return count == 0 ? std::string() : "已清除封闭区域 " + std::to_string(count) + " 处";
}

std::string result_details(const ProcessedImage& processed, const MatteRefinements& asked) {
    std::string details;
    const auto add = [&details](std::string_view part) {
        if (!details.empty()) details.append("，");
        details.append(part);
    };
    if (asked.automatic && processed.background_removal_ran) {
        add("自动优化：" + std::string(refinement_summary(processed.refinements_applied)));
    }
    // Without this guard, a count of 0 would pass an empty part to add and leave a trailing "，"
    // after the refinements.
    if (processed.cleared_holes > 0) add(cleared_holes_text(processed.cleared_holes));
    return details;
}

}  // namespace vitrell::batch
