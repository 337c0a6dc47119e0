#pragma once
// The status line while a run is going: which file of how many, and once the pace is known, about
// how long the rest will take.

#include <chrono>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "batch/batch_records.hpp"
#include "batch/source_file.hpp"

namespace vitrell::batch {

// The time a run has left, from the pace of its files finished so far, each file weighed by its
// size on disk: after a few icons, a large photo is not guessed at an icon's pace. A guess needs two
// finished files: the first also pays for warming up.
class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;

    // `file_sizes`: the run's files' sizes in bytes, in the order they finish (as a run reports
    // them); a file that cannot be measured weighs as one byte.
    TimeLeftEstimate(Clock::time_point start, const std::vector<uint64_t>& file_sizes);

    // The next file in order.
    void file_finished(Clock::time_point now);

    // Nothing before two files have finished or once all have.
    [[nodiscard]] std::optional<std::chrono::seconds> left() const;

private:
    Clock::time_point start_;
    Clock::time_point last_finish_;
    std::vector<uint64_t> weights_;
    size_t finished_ = 0;
    uint64_t finished_weight_ = 0;
    uint64_t total_weight_ = 0;
};

// The sizes TimeLeftEstimate weighs `files` by; 0 for a file that cannot be measured.
[[nodiscard]] std::vector<uint64_t> sizes_on_disk(std::span<const SourceFile> files);

// "约 8 秒", "约 2 分 05 秒", "约 1 小时 20 分"; never below one second.
[[nodiscard]] std::string time_left_text(std::chrono::seconds left);

// "处理中 3/20：photo.jpg", with the file's stage when known ("（去背景中）"), followed by
// "，剩余约 …" when there is a guess.
[[nodiscard]] std::string running_status_text(const CurrentFileRecord& current,
                                              std::optional<std::chrono::seconds> left,
                                              std::optional<FileStage> stage = std::nullopt);

}  // namespace vitrell::batch
