#include "batch/result_notes.hpp"

namespace vitrell::batch {

namespace {

std::string truncation_note(const Truncation& truncation) {
    if (truncation.missing_rows > 0) {
        return "源文件数据不完整，只解码了一部分：缺少 " + std::to_string(truncation.missing_rows) + " 行";
    }
    return "源文件数据不完整，只解码了一部分：渐进或隔行图像缺少后续数据，细节不全";
}

}  // namespace

std::vector<std::string> result_notes(const ProcessedImage& processed) {
    std::vector<std::string> notes;
    if (processed.truncation) notes.push_back(truncation_note(*processed.truncation));
    if (processed.backdrop_uncertain) notes.emplace_back(BACKDROP_UNCERTAIN_NOTE);
    const TransparentCount& transparency = processed.cutout_transparency;
    if (transparency.all()) {
        notes.emplace_back("结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值");
    } else if (processed.background_removal_ran && transparency.total > 0 && transparency.none()) {
        notes.emplace_back("没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值");
    }
    return notes;
}

}  // namespace vitrell::batch
