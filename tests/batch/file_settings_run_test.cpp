// A run processes each file with its own settings where it has them, and writes every file in the
// run's format under the run's naming, whichever of the three ways it is started.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "batch/run_batch.hpp"
#include "collected_records.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

// Every field of the options, named in the failure's message.
::testing::AssertionResult same_options(const ProcessOptions& a, const ProcessOptions& b) {
    // A new field of ProcessOptions has to be added here by hand, or a difference in it goes
    // unnoticed by the comparisons below.
    const std::map<std::string, bool> agree = {
        {"mode", a.mode == b.mode},
        {"tolerance", a.tolerance == b.tolerance},
        {"output_format", a.output_format == b.output_format},
        {"custom_color", a.custom_color == b.custom_color},
        {"refinements", a.refinements == b.refinements},
        {"marks", a.marks == b.marks},
        {"layout", a.layout == b.layout},
        {"quality", a.quality == b.quality},
        {"compression", a.compression == b.compression},
        {"keep_folders", a.keep_folders == b.keep_folders},
    };
    // The map is walked in name order, so when several fields differ the alphabetically first one
    // is reported: "compression" before "mode".
    for (const auto& [field, same] : agree) {
        if (!same) return ::testing::AssertionFailure() << field << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Records the options each file was processed and saved with; files may run side by side.
struct RecordingSteps {
    // Guards both maps, which the two steps may fill from different threads.
    std::mutex mutex;
    std::map<std::string, ProcessOptions> processed_with;
    std::map<std::string, ProcessOptions> saved_with;

    BatchSteps steps() {
        // The steps capture this object by pointer, so it must outlive the run that calls them.
        // Entries are keyed by file name alone: two sources of the same name in different folders
        // would overwrite each other.
        return {[this](const fs::path& source, const ProcessOptions& options) {
                    const std::lock_guard lock(mutex);
                    processed_with.insert_or_assign(path_to_utf8(source.filename()), options);
                    return ProcessedImage{testing::solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
                },
                [this](const ProcessedImage&, const fs::path& destination, const ProcessOptions& options) {
                    // Nothing is written to disk. The key is the destination's name, so a.png is
                    // found here as a.webp.
                    const std::lock_guard lock(mutex);
                    saved_with.insert_or_assign(path_to_utf8(destination.filename()), options);
                }};
    }
};

TEST(FileSettingsRun, EachFileIsProcessedWithItsOwnSettingsAndSavedWithTheRuns) {
    ProcessOptions run_options;
    run_options.mode = Mode::remove_white;
    run_options.output_format = OutputFormat::webp;
    run_options.refinements = {.automatic = true};
    const std::vector<SourceFile> files =
        files_added_directly(std::vector<fs::path>{path_from_utf8("/in/a.png"), path_from_utf8("/in/b.png"),
                                                   path_from_utf8("/in/c.png")});
    // One file changes the mode and adds marks, the other changes the tolerance and the holes, so
    // each edit can be told apart from the run's own values.
    const FileEdits own_mode{.mode = Mode::remove_black, .marks = {.remove = {{1, 2}}}};
    const FileEdits own_holes{.tolerance = Tolerance{40}, .holes = true};
    // The edits are looked up by full path. The third entry shares the name a.png with the first
    // file but lies in another folder, so a lookup by name alone would wrongly give that file
    // keep_alpha.
    const FileEditsMap edits = {{files[1].path, own_mode},
                                {files[2].path, own_holes},
                                {path_from_utf8("/elsewhere/a.png"), {.mode = Mode::keep_alpha}}};
    const RunSettings settings(run_options, edits);
    const fs::path out_dir = path_from_utf8("/out");

    // Each start hands over its collector through std::ref, so the records reach the caller's
    // object even where the callback is copied.
    const std::map<std::string, std::function<void(const BatchSteps&, CollectedRecords&)>> starts = {
        {"run", [&](const BatchSteps& steps, CollectedRecords& put) {
             run_batch(steps, files, out_dir, settings, std::ref(put));
         }},
        {"run again", [&](const BatchSteps& steps, CollectedRecords& put) {
             // One output for each source, in the same order as files.
             const std::vector<fs::path> outputs = {out_dir / "a.webp", out_dir / "b.webp", out_dir / "c.webp"};
             run_batch_again(steps, files, outputs, out_dir, settings, std::ref(put));
         }},
        {"one shard of one", [&](const BatchSteps& steps, CollectedRecords& put) {
             run_batch_shard(steps, files, Shard{0, 1}, out_dir, settings, std::ref(put));
         }},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        // A fresh recorder for each start keeps the counts below from being met by entries of the
        // start before.
        RecordingSteps recording;
        CollectedRecords records;
        start(recording.steps(), records);
        // at() throws on a missing key, so the count is settled first.
        ASSERT_EQ(recording.processed_with.size(), 3u);
        EXPECT_TRUE(same_options(recording.processed_with.at("a.png"), run_options))
            << "no entry of its own, and not the other a.png's";
        EXPECT_TRUE(same_options(recording.processed_with.at("b.png"), with_edits(run_options, own_mode)));
        // The comparison above uses with_edits on its expected side and would still hold if that
        // function dropped an edit. These two lines check the edited values themselves.
        EXPECT_EQ(recording.processed_with.at("b.png").mode, Mode::remove_black);
        EXPECT_EQ(recording.processed_with.at("b.png").marks, own_mode.marks);
        EXPECT_EQ(recording.processed_with.at("c.png").tolerance, Tolerance{40});
        // The run asks for automatic refinements. Once a file decides on its holes itself,
        // automatic is off for it and its own choice stands.
        EXPECT_EQ(recording.processed_with.at("c.png").refinements,
                  (MatteRefinements{.clear_holes = true, .automatic = false}));
        ASSERT_EQ(recording.saved_with.size(), 3u) << "every file in the run's format: a.webp, b.webp, c.webp";
        // Saving gets the run's plain options even for b and c, whose processing options differ.
        for (const auto& [output, options] : recording.saved_with) EXPECT_TRUE(same_options(options, run_options)) << output;
    }
}

}  // namespace
}  // namespace vitrell::batch
