/*
 * Stands in for the engine in window tests. A run's steps record each file here, while the test
 * reads the list or holds the run inside its first file. One mutex guards the list and the release
 * flag, and one condition variable signals changes to both.
 */
#include "recording_steps.hpp"

#include <chrono>

#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {
constexpr std::chrono::seconds PATIENCE{20};
}  // namespace

batch::BatchSteps steps_of(std::shared_ptr<RecordingSteps> record) {
    // The captured pointer keeps the record alive as long as the steps.
    return {[record](const std::filesystem::path& source, const ProcessOptions& options) {
                return record->process(path_to_utf8(source), options);
            },
            [](const ProcessedImage&, const std::filesystem::path&, const ProcessOptions&) {}};
}

ProcessedImage RecordingSteps::process(const std::string& source, const ProcessOptions& options) {
    std::unique_lock lock(mutex_);
    processed_.push_back({source, options});
    changed_.notify_all();
    if (hold_first_ && processed_.size() == 1) {
        // A default token never reports a stop, so then only release() or the timeout ends the
        // wait.
        const std::stop_token stop = held_gives_up_on_stop_ ? current_stop_token() : std::stop_token();
        static_cast<void>(changed_.wait_for(lock, stop, PATIENCE, [this] { return released_; }));
        if (held_gives_up_on_stop_) throw_if_stopped();
    }
    return ProcessedImage{solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
}

std::vector<ProcessedFile> RecordingSteps::processed() {
    std::lock_guard lock(mutex_);
    return processed_;
}

bool RecordingSteps::wait_for_first_file() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, PATIENCE, [this] { return !processed_.empty(); });
}

void RecordingSteps::release() {
    std::lock_guard lock(mutex_);
    // Stays set, so a release before the first file means no hold.
    released_ = true;
    changed_.notify_all();
}

}  // namespace vitrell::testing
