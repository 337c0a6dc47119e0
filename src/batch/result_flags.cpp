/*
 * Decides which signs a processed image shows and words them for the user. result_signs() puts
 * each entry of ALL_RESULT_SIGNS to shows(), so its answer keeps that order. sign_text() takes its
 * figures from the same counts and limits the tests use. It does not test again whether the sign
 * applies, so it should be given a sign that result_signs() returned for the same image.
 */
#include "batch/result_flags.hpp"

#include <cmath>

#include "batch/result_notes.hpp"

namespace vitrell::batch {

namespace {

// "37%": a share as a whole percentage, rounded down.
std::string percent_text(double share) {
    return std::to_string(static_cast<int>(std::floor(share * 100.0))) + "%";
}

// The share of the kept pixels (alpha above 0) that are translucent; 0 when nothing was kept.
double translucent_share_of_kept(const TransparentCount& count) {
    // Fully transparent pixels are left out of the base: of 1000 pixels with 800 transparent and
    // 50 translucent, 200 are kept, and the share is 50 / 200 = 0.25 rather than 0.05. The test
    // for zero avoids dividing by it.
    const size_t kept = count.total - count.transparent;
    return kept == 0 ? 0.0 : static_cast<double>(count.translucent) / static_cast<double>(kept);
}

bool shows(ResultSign sign, const ProcessedImage& processed) {
    const TransparentCount& transparency = processed.cutout_transparency;
    switch (sign) {
        case ResultSign::nothing_removed:
            // Without counted pixels there is nothing to judge, hence the test of the total. A
            // share exactly at the limit raises no sign.
            return processed.background_removal_ran && transparency.total > 0 &&
                   transparency.share() < NOTHING_REMOVED_BELOW;
        case ResultSign::almost_all_removed:
            // A wholly transparent result is reported even if no removal ran. The near-total case
            // needs a removal, as the transparency may otherwise have come with the source.
            return transparency.all() || (processed.background_removal_ran && transparency.share() > ALL_REMOVED_ABOVE);
        case ResultSign::no_clear_backdrop: return processed.backdrop_uncertain;
        // The nested call goes one level deep only, since the test for nothing_removed asks about
        // no other sign.
        case ResultSign::object_at_border:
            // A result with almost nothing removed keeps its whole border: that sign says it already.
            return processed.background_removal_ran && processed.cutout_border.share() >= BORDER_KEPT_FROM &&
                   !shows(ResultSign::nothing_removed, processed);
        case ResultSign::backdrop_drift_ignored: return processed.backdrop_drift_ignored;
        case ResultSign::holes_cleared: return processed.cleared_holes >= HOLES_CLEARED_FROM;
        case ResultSign::edge_translucent:
            // Looks at the refinements actually applied, so soft edges chosen by an automatic pick
            // count too. Without soft edges the sign stays off, as its text advises changing to
            // hard ones.
            return processed.refinements_applied.edges == EdgeMode::soft &&
                   translucent_share_of_kept(transparency) >= TRANSLUCENT_FROM;
    }
    return false;
}

}  // namespace

std::vector<ResultSign> result_signs(const ProcessedImage& processed) {
    std::vector<ResultSign> signs;
    for (const ResultSign sign : ALL_RESULT_SIGNS) {
        if (shows(sign, processed)) signs.push_back(sign);
    }
    return signs;
}

std::string sign_text(ResultSign sign, const ProcessedImage& processed) {
    const TransparentCount& transparency = processed.cutout_transparency;
    switch (sign) {
        case ResultSign::nothing_removed:
            // Exactly nothing removed has its own wording; the other text speaks of less than the
            // limit, which would be misleading for zero.
            if (transparency.none()) return "没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值";
            return "几乎没有去掉背景（去掉的不到 " + percent_text(NOTHING_REMOVED_BELOW) +
                   "）：可换处理模式或调大阈值";
        case ResultSign::almost_all_removed:
            if (transparency.all()) return "结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值";
            // The limit is a share removed, while the sentence names the share left, hence the
            // subtraction from 1.
            return "几乎整张图都被当作背景去掉了（剩下的不到 " + percent_text(1.0 - ALL_REMOVED_ABOVE) +
                   "），请检查处理模式和阈值";
        case ResultSign::no_clear_backdrop: return std::string(BACKDROP_UNCERTAIN_NOTE);
        case ResultSign::object_at_border:
            return "图片边缘有 " + percent_text(processed.cutout_border.share()) +
                   " 被保留：主体可能被画面边缘截断，或背景没有去干净";
        case ResultSign::backdrop_drift_ignored: return std::string(BACKDROP_DRIFT_NOTE);
        case ResultSign::holes_cleared:
            return cleared_holes_text(processed.cleared_holes) + "，请确认没有去掉主体内部该保留的部分";
        case ResultSign::edge_translucent:
            return "柔和边缘使保留部分的 " + percent_text(translucent_share_of_kept(transparency)) +
                   " 变为半透明，可改用硬边缘";
    }
    return {};
}

// The views refer to string literals, so callers may keep them for as long as they like.
std::string_view sign_name(ResultSign sign) {
    switch (sign) {
        case ResultSign::nothing_removed: return "nothing removed";
        case ResultSign::almost_all_removed: return "almost all removed";
        case ResultSign::no_clear_backdrop: return "no clear backdrop";
        case ResultSign::object_at_border: return "object at border";
        case ResultSign::backdrop_drift_ignored: return "drift ignored";
        case ResultSign::holes_cleared: return "holes cleared";
        case ResultSign::edge_translucent: return "soft edge translucent";
    }
    return {};
}

std::string review_count_text(int count) { return "需检查 " + std::to_string(count) + " 个"; }

}  // namespace vitrell::batch
