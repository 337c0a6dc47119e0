/*
 * Checks the status line shown during a run and the guess of the time left that goes into it.
 * TimeLeftEstimate is fed made-up finish times, so the tests wait for no real clock; its guess is
 * worded by time_left_text, and running_status_text joins the same wording to the file's name and
 * stage.
 */
#include "batch/run_status.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace vitrell::batch {
namespace {

using namespace std::chrono_literals;
using Clock = TimeLeftEstimate::Clock;

TEST(TimeLeft, GuessesFromThePaceOnceTwoFilesAreDone) {
    const Clock::time_point start{};
    TimeLeftEstimate estimate(start, std::vector<uint64_t>(10, 5000));
    EXPECT_EQ(estimate.left(), std::nullopt) << "no file done";
    // The pace counts from the start, slow first file included: 4 s for two files gives 2 s each,
    // not the 1 s the second one took.
    estimate.file_finished(start + 3s);
    EXPECT_EQ(estimate.left(), std::nullopt) << "one file done, which also paid for warming up";
    estimate.file_finished(start + 4s);
    EXPECT_EQ(estimate.left(), 16s) << "2 s a file, 8 files left";
    estimate.file_finished(start + 4500ms);
    EXPECT_EQ(estimate.left(), 11s) << "1.5 s a file, 7 left: 10.5 s, rounded up";
    for (int i = 0; i < 7; ++i) estimate.file_finished(start + 5s);
    EXPECT_EQ(estimate.left(), std::nullopt) << "every file done";
}

// The files left weigh by their size: two small files in 2 s leave a large one four times their
// size at 8 s, not at 1 s; a file that could not be measured weighs next to nothing.
TEST(TimeLeft, WeighsTheFilesLeftByTheirSize) {
    const Clock::time_point start{};
    TimeLeftEstimate estimate(start, {1'000'000, 1'000'000, 8'000'000, 0});
    // file_finished gets only a time, so finishes are matched to the sizes in list order.
    estimate.file_finished(start + 1s);
    estimate.file_finished(start + 2s);
    EXPECT_EQ(estimate.left(), 9s) << "8 MB at 1 MB a second, and a byte, rounded up";
    estimate.file_finished(start + 10s);
    EXPECT_EQ(estimate.left(), 1s) << "the unmeasured file, rounded up to a second";
}

TEST(TimeLeft, TextSaysSecondsMinutesOrHours) {
    // Zero still reads as one second, the unit changes at exactly 60 and 3600, and hours drop the
    // seconds: 4830 s is 1 h 20 min 30 s and shows as 1 h 20 min. There is no unit above hours, so
    // 90000 s stays 25 h.
    const struct {
        std::chrono::seconds left;
        const char* text;
    } cases[] = {
        {0s, "约 1 秒"},      {8s, "约 8 秒"},          {59s, "约 59 秒"},
        {60s, "约 1 分 00 秒"}, {125s, "约 2 分 05 秒"},  {3599s, "约 59 分 59 秒"},
        {3600s, "约 1 小时 00 分"}, {4830s, "约 1 小时 20 分"}, {90000s, "约 25 小时 00 分"},
    };
    for (const auto& c : cases) EXPECT_EQ(time_left_text(c.left), c.text) << c.left.count();
}

TEST(RunStatus, NamesTheFileAndAddsTheGuessWhenThereIsOne) {
    const CurrentFileRecord current{3, 20, "照片 01.jpg"};
    EXPECT_EQ(running_status_text(current, std::nullopt), "处理中 3/20：照片 01.jpg");
    EXPECT_EQ(running_status_text(current, 125s), "处理中 3/20：照片 01.jpg，剩余约 2 分 05 秒");
    // Within a large file, the stage it is in.
    EXPECT_EQ(running_status_text(current, std::nullopt, FileStage::reading), "处理中 3/20：照片 01.jpg（读取中）");
    // The stage belongs to the file and follows its name; the time left comes last.
    EXPECT_EQ(running_status_text(current, 125s, FileStage::removing_background),
              "处理中 3/20：照片 01.jpg（去背景中），剩余约 2 分 05 秒");
    EXPECT_EQ(running_status_text(current, std::nullopt, FileStage::writing), "处理中 3/20：照片 01.jpg（写出中）");
}

}  // namespace
}  // namespace vitrell::batch
