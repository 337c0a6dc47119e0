#include "batch/run_status.hpp"

#include <algorithm>

namespace vitrell::batch {

namespace {

[[nodiscard]] std::string two_digits(long long value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

}  // namespace

std::optional<std::chrono::seconds> TimeLeftEstimate::left(int total) const {
    if (finished_ < 2 || finished_ >= total) return std::nullopt;
    const auto per_file = (last_finish_ - start_) / finished_;
    return std::chrono::ceil<std::chrono::seconds>(per_file * (total - finished_));
}

std::string time_left_text(std::chrono::seconds left) {
    const long long seconds = std::max<long long>(1, left.count());
    std::string text = "约 ";
    if (seconds < 60) {
        text.append(std::to_string(seconds)).append(" 秒");
    } else if (seconds < 3600) {
        text.append(std::to_string(seconds / 60)).append(" 分 ").append(two_digits(seconds % 60)).append(" 秒");
    } else {
        text.append(std::to_string(seconds / 3600)).append(" 小时 ").append(two_digits(seconds % 3600 / 60)).append(" 分");
    }
    return text;
}

std::string running_status_text(const CurrentFileRecord& current, std::optional<std::chrono::seconds> left) {
    std::string text = "处理中 ";
    text.append(std::to_string(current.index)).append("/").append(std::to_string(current.total)).append("：");
    text.append(current.name);
    if (left) text.append("，剩余").append(time_left_text(*left));
    return text;
}

}  // namespace vitrell::batch
