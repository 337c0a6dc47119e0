#pragma once
// The status line while a run is going: which file of how many, and once the pace is known, about
// how long the rest will take.

#include <chrono>
#include <optional>
#include <string>

#include "batch/batch_records.hpp"

namespace vitrell::batch {

// The time a run has left, from the pace of its files finished so far. A guess needs two finished
// files: the first also pays for warming up.
class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimeLeftEstimate(Clock::time_point start) : start_(start) {}

    void file_finished(Clock::time_point now) {
        ++finished_;
        last_finish_ = now;
    }

    // For a run of `total` files; nothing before two have finished or once all have.
    [[nodiscard]] std::optional<std::chrono::seconds> left(int total) const;

private:
    Clock::time_point start_;
    Clock::time_point last_finish_;
    int finished_ = 0;
};

// "约 8 秒", "约 2 分 05 秒", "约 1 小时 20 分"; never below one second.
[[nodiscard]] std::string time_left_text(std::chrono::seconds left);

// "处理中 3/20：photo.jpg", followed by "，剩余约 …" when there is a guess.
[[nodiscard]] std::string running_status_text(const CurrentFileRecord& current,
                                              std::optional<std::chrono::seconds> left);

}  // namespace vitrell::batch
