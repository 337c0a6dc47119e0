// A run whose output folder is the folder of its inputs, or lies inside it, made again and again
// as the programs make it: its own outputs are never taken back as sources, so every run after the
// first replaces them and the folder holds the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/gather.hpp"
#include "batch/job_list.hpp"
#include "batch/run_batch.hpp"
#include "batch/run_output_folder.hpp"
#include "collected_records.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

// Every file below `folder`, by its path within it with "/" between components, sorted.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct RunOutcome {
    size_t sources = 0;
    std::vector<std::string> log;  // the gathering's lines, then the run's
    std::optional<DoneRecord> done;
};

// One run: the folder gathered (knowing the output folder, as the command line and a window whose
// output folder was chosen first do, or not), the output folder made, the listed files run.
RunOutcome run_once(const fs::path& in, const fs::path& out_dir, bool gathered_knowing_output) {
    const Processor processor(std::nullopt);
    RunOutcome outcome;
    const std::vector<fs::path> inputs{in};
    const JobListChange listed = add_paths({}, inputs, true, gathered_knowing_output ? out_dir : fs::path());
    outcome.log = listed.log_lines;
    if (const std::optional<OutputFolderFailure> failure = make_run_output_folder(out_dir)) {
        ADD_FAILURE() << failure->message;
        return outcome;
    }
    outcome.sources = listed.files.size();
    CollectedRecords collected;
    ProcessOptions options;
    options.mode = Mode::keep_alpha;
    run_batch(processor, listed.files, out_dir, options, std::ref(collected));
    if (!collected.done.empty()) outcome.done = collected.done.back();
    return outcome;
}

TEST(RepeatedRun, OutputsBesideOrInsideTheInputsAreNeverGatheredBack) {
    const struct {
        const char* label;
        const char* output;  // within the input folder
        bool gathered_knowing_output;
        std::vector<std::string> after_each_run;
    } cases[] = {
        {"beside the inputs", ".", true,
         {"a (2).png", "a.png", "b.jpg", "b.png", "logo (2).png", "logo.png"}},
        {"beside the inputs, chosen after adding", ".", false,
         {"a (2).png", "a.png", "b.jpg", "b.png", "logo (2).png", "logo.png"}},
        {"in a subfolder", "results", true,
         {"a.png", "b.jpg", "logo.png", "results/a.png", "results/b.png", "results/logo.png"}},
        {"in a subfolder chosen after adding", "results", false,
         {"a.png", "b.jpg", "logo.png", "results/a.png", "results/b.png", "results/logo.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TempDir dir;
        const fs::path in = dir / "in";
        const RgbaImage image = testing::pattern_rgba(6, 4);
        testing::write_file(in / "logo.png", testing::make_png(image));
        testing::write_file(in / "a.png", testing::make_png(image));
        testing::write_file(in / "b.jpg", testing::make_jpeg(image));
        const bool beside = std::string_view(c.output) == ".";
        const fs::path out_dir = beside ? in : in / c.output;
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const RunOutcome outcome = run_once(in, out_dir, c.gathered_knowing_output);
            EXPECT_EQ(outcome.sources, 3u);
            ASSERT_TRUE(outcome.done.has_value());
            EXPECT_EQ(outcome.done->ok, 3);
            EXPECT_EQ(files_below(in), c.after_each_run);
            // From the second run on, the log says once what it left out.
            const size_t own_lines = static_cast<size_t>(std::count_if(
                outcome.log.begin(), outcome.log.end(),
                [](const std::string& line) { return line == skipped_own_outputs_line(3); }));
            const size_t folder_lines = static_cast<size_t>(std::count(
                outcome.log.begin(), outcome.log.end(), skipped_output_folder_line(fs::canonical(out_dir))));
            EXPECT_EQ(own_lines, run > 1 && (beside || !c.gathered_knowing_output) ? 1u : 0u);
            EXPECT_EQ(folder_lines, run > 1 && !beside && c.gathered_knowing_output ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace vitrell::batch
