#include "batch/run_status.hpp"

#include <algorithm>

namespace vitrell::batch {

namespace {

[[nodiscard]] std::string two_digits(long long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::optional<std::chrono::seconds> TimeLeftEstimate::left(int total) const {
    if (finished_ < 2 || finished_ >= total) return std::nullopt;
    const auto per_file = (last_finish_ - start_) / finished_;
    return std::chrono::ceil<std::chrono::seconds>(per_file * (total - finished_));
}

std::string time_left_text(std::chrono::seconds left) {
    const long long seconds = std::max<long long>(1, left.count());
    if (seconds < 60) return "约 " + std::to_string(seconds) + " 秒";
    if (seconds < 3600) return "约 " + std::to_string(seconds / 60) + " 分 " + two_digits(seconds % 60) + " 秒";
    return "约 " + std::to_string(seconds / 3600) + " 小时 " + two_digits(seconds % 3600 / 60) + " 分";
}

std::string running_status_text(const CurrentFileRecord& current, std::optional<std::chrono::seconds> left) {
    std::string text = "处理中 " + std::to_string(current.index) + "/" + std::to_string(current.total) + "：" +
                       current.name;
    if (left) text += "，剩余" + time_left_text(*left);
    return text;
}

}  // namespace vitrell::batch
