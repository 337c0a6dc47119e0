/*
 * Estimates the time a run has left and words the status line around it. The estimate scales the
 * time spent so far by the ratio of unfinished to finished file weight, so file_finished must be
 * called once per file, in the order of the sizes given at the start. sizes_on_disk supplies those
 * sizes in list order.
 */
#include "batch/run_status.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vitrell::batch {

namespace {

[[nodiscard]] std::string two_digits(long long value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

}  // namespace

TimeLeftEstimate::TimeLeftEstimate(Clock::time_point start, const std::vector<uint64_t>& file_sizes)
    : start_(start), last_finish_(start) {
    weights_.reserve(file_sizes.size());
    for (const uint64_t size : file_sizes) {
        // At least 1, so that the finished weight left() divides by cannot be zero, even when the
        // sizes are all 0.
        weights_.push_back(std::max<uint64_t>(size, 1));
        total_weight_ += weights_.back();
    }
}

void TimeLeftEstimate::file_finished(Clock::time_point now) {
    // Calls beyond the last file add no weight, which keeps the finished weight from exceeding the
    // total.
    if (finished_ < weights_.size()) finished_weight_ += weights_[finished_];
    ++finished_;
    last_finish_ = now;
}

std::optional<std::chrono::seconds> TimeLeftEstimate::left() const {
    if (finished_ < 2 || finished_ >= weights_.size()) return std::nullopt;
    // Measured to the last finish, not to the present, so the guess stays the same until another
    // file is done.
    const std::chrono::duration<double> elapsed = last_finish_ - start_;
    const double share_left = static_cast<double>(total_weight_ - finished_weight_) / static_cast<double>(finished_weight_);
    // With sizes 100, 300 and 600 and two files done after 8 s, 600 / 400 = 1.5 of that time is
    // left: 12 s. Fractions round up.
    return std::chrono::ceil<std::chrono::seconds>(elapsed * share_left);
}

std::vector<uint64_t> sizes_on_disk(std::span<const SourceFile> files) {
    std::vector<uint64_t> sizes;
    sizes.reserve(files.size());
    for (const SourceFile& file : files) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(file.path, error);
        // A failed query still adds an entry, or the later sizes would be matched to the wrong
        // files.
        sizes.push_back(error ? 0 : static_cast<uint64_t>(size));
    }
    return sizes;
}

std::string time_left_text(std::chrono::seconds left) {
    const long long seconds = std::max<long long>(1, left.count());
    std::string text = "约 ";
    if (seconds < 60) {
        text.append(std::to_string(seconds)).append(" 秒");
    } else if (seconds < 3600) {
        text.append(std::to_string(seconds / 60)).append(" 分 ").append(two_digits(seconds % 60)).append(" 秒");
    } else {
        // Seconds are cut off, not rounded: 7199 s reads as 1 hour 59 minutes.
        text.append(std::to_string(seconds / 3600)).append(" 小时 ").append(two_digits(seconds % 3600 / 60)).append(" 分");
    }
    return text;
}

std::string running_status_text(const CurrentFileRecord& current, std::optional<std::chrono::seconds> left,
                                std::optional<FileStage> stage) {
    std::string text = "处理中 ";
    text.append(std::to_string(current.index)).append("/").append(std::to_string(current.total)).append("：");
    text.append(current.name);
    if (stage) text.append("（").append(stage_text(*stage)).append("）");
    if (left) text.append("，剩余").append(time_left_text(*left));
    return text;
}

}  // namespace vitrell::batch
