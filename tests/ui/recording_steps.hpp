#pragma once
// Per-file work for a run that records what each file was processed with and writes nothing, so
// that tests see the options a run really used and can hold a run inside its first file.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch/run_batch.hpp"
#include "engine/options.hpp"

namespace vitrell::testing {

struct ProcessedFile {
    std::string source;  // UTF-8
    ProcessOptions options;
};

class RecordingSteps {
public:
    // `hold_first`: the first file waits inside its processing until release(); with
    // `held_gives_up_on_stop` it gives up as the engine would once the run is stopped.
    explicit RecordingSteps(bool hold_first = false, bool held_gives_up_on_stop = false)
        : hold_first_(hold_first), held_gives_up_on_stop_(held_gives_up_on_stop) {}

    // Records the file; gives a one-pixel result.
    ProcessedImage process(const std::string& source, const ProcessOptions& options);

    std::vector<ProcessedFile> processed();
    // Waits (20 s at most) until the first file is being processed; whether it is.
    bool wait_for_first_file();
    void release();

private:
    const bool hold_first_;
    const bool held_gives_up_on_stop_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<ProcessedFile> processed_;
    bool released_ = false;
};

// Steps that process through `record` and save nothing.
batch::BatchSteps steps_of(std::shared_ptr<RecordingSteps> record);

}  // namespace vitrell::testing
