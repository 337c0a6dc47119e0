// The run controller on its own: records arrive on the interpreter's thread in order, a stop is
// honoured between files, and the controller's end waits for the file a run is on.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recording_steps.hpp"
#include "support/tk_test_support.hpp"
#include "ui/run_controller.hpp"

namespace vitrell::testing {
namespace {

class RunControllerTest : public ::testing::Test {
protected:
    // A controller whose records are collected as "current <index>/<total>", "log <text>",
    // "progress <percent>" and "done <ok>/<failed>/<total>"; stage records, whose number depends on
    // timing, are left out.
    std::unique_ptr<ui::RunController> controller_with(const std::shared_ptr<RecordingSteps>& record) {
        return std::make_unique<ui::RunController>(*interp, steps_of(record), [this](const batch::BatchRecord& r) {
            EXPECT_EQ(std::this_thread::get_id(), interpreter_thread) << "handed on outside the window's thread";
            if (const auto* current = std::get_if<batch::CurrentFileRecord>(&r)) {
                seen.push_back("current " + std::to_string(current->index) + "/" + std::to_string(current->total));
            } else if (const auto* log = std::get_if<batch::LogRecord>(&r)) {
                seen.push_back("log " + log->text);
            } else if (const auto* progress = std::get_if<batch::ProgressRecord>(&r)) {
                seen.push_back("progress " + std::to_string(static_cast<int>(progress->percent)));
            } else if (const auto* done = std::get_if<batch::DoneRecord>(&r)) {
                seen.push_back("done " + std::to_string(done->ok) + "/" + std::to_string(done->failed) + "/" +
                               std::to_string(done->total));
            }
        });
    }

    const std::vector<batch::SourceFile> files = {{"/in/a.png", {}}, {"/in/b.png", {}}, {"/in/c.png", {}}};
    std::unique_ptr<tcl::Interpreter> interp = make_tk_interpreter();
    const std::thread::id interpreter_thread = std::this_thread::get_id();
    std::vector<std::string> seen;
};

TEST_F(RunControllerTest, HandsOnEveryRecordInOrderAndIsIdleAfterTheDoneRecord) {
    const auto record = std::make_shared<RecordingSteps>();
    const auto controller = controller_with(record);
    EXPECT_FALSE(controller->running());
    controller->start(files, "/out", ProcessOptions{});
    EXPECT_TRUE(controller->running());
    controller->start({{"/in/other.png", {}}}, "/elsewhere", ProcessOptions{});  // ignored while running
    ASSERT_TRUE(pump_until([&] { return !controller->running(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"current 1/3", "log [1/3] 完成：a.png -> a.png", "progress 33",
                                              "current 2/3", "log [2/3] 完成：b.png -> b.png", "progress 66",
                                              "current 3/3", "log [3/3] 完成：c.png -> c.png", "progress 100",
                                              "done 3/0/3"}));
    EXPECT_EQ(record->processed().size(), 3u);

    // Idle again: a second run starts.
    controller->start({{"/in/d.png", {}}}, "/out", ProcessOptions{});
    ASSERT_TRUE(pump_until([&] { return !controller->running(); }));
    EXPECT_EQ(seen.back(), "done 1/0/1");
}

TEST_F(RunControllerTest, AStopEndsTheRunAfterTheFileItIsOn) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true);
    const auto controller = controller_with(record);
    controller->start(files, "/out", ProcessOptions{});
    ASSERT_TRUE(record->wait_for_first_file());
    controller->request_stop();
    record->release();
    ASSERT_TRUE(pump_until([&] { return !controller->running(); }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"current 1/3", "log [1/3] 完成：a.png -> a.png", "progress 33", "done 1/0/3"}));
    EXPECT_EQ(record->processed().size(), 1u);

    // The stop belonged to that run only.
    controller->start(files, "/out", ProcessOptions{});
    ASSERT_TRUE(pump_until([&] { return !controller->running(); }));
    EXPECT_EQ(seen.back(), "done 3/0/3");
}

TEST_F(RunControllerTest, ItsEndStopsARunAndWaitsForTheFileItIsOn) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true);
    auto controller = controller_with(record);
    controller->start(files, "/out", ProcessOptions{});
    ASSERT_TRUE(record->wait_for_first_file());
    std::jthread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        record->release();
    });
    controller.reset();
    EXPECT_EQ(record->processed().size(), 1u);
    // Nothing was handed on after the end.
    interp->update();
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vitrell::testing
