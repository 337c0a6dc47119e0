#pragma once
// The per-file loop of a run: process, name the output, save, report. Both the window's worker
// thread and vitrell-cli run exactly this.

#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <utility>

#include "batch/batch_records.hpp"
#include "batch/file_edits.hpp"
#include "batch/file_stage.hpp"
#include "batch/shard.hpp"
#include "batch/source_file.hpp"
#include "engine/processor.hpp"

namespace vitrell::batch {

// The two engine calls a run makes per file; the engine's own in run_batch, others in tests.
// Several files may be in these steps at once, each on a thread of its own.
struct BatchSteps {
    std::function<ProcessedImage(const std::filesystem::path& source, const ProcessOptions& options)>
        process;
    std::function<void(const ProcessedImage& processed, const std::filesystem::path& destination,
                       const ProcessOptions& options)>
        save;
};

// Processes `files` into `out_dir`, which the caller has made (make_run_output_folder), and reports
// them strictly in order. First it removes the temporaries that runs which have ended left in
// `out_dir` (remove_abandoned_temporaries) and, when there were any, says how many in a LogRecord
// of LogKind::run. For each file puts one CurrentFileRecord when the report comes to it; when
// the report has waited two seconds on it, a FileStageRecord for the stage it is in and for each
// later one (reading, the background removal when its steps announce it, writing), and again as
// the stage moves on (the writer's progress, stage_progress); one LogRecord (two when the result
// deserves a second look, see result_notes and result_flags) once its outcome is known, then one
// ProgressRecord;
// after the last, one DoneRecord. A failing file (a folder removed
// during the run fails the files saved after) is reported and the run goes on;
// no failure of a file escapes (`put` itself must not throw; it is called on the caller's thread).
// No output replaces another output of the run or one of its sources (RunOutputNames), and each
// name is decided as if the files ran one after another. With options.keep_folders each output goes
// into its source's subfolder below `out_dir` (output_subfolder), made as the file is saved; one
// that cannot be made fails that file only. The log names each source by display_name and each
// output by its path within `out_dir`.
// Small files are worked on side by side, as many as there are cores while their RGBA bytes stay
// within IN_FLIGHT_RGBA_BUDGET; a larger file runs alone and has the engine's threads to itself.
// A stop requested through `stop` starts no further file and ends the files in flight midway: such a
// file writes nothing and gets no log line, and the DoneRecord counts only the files handled
// (done or failed) against the whole list.
void run_batch(const BatchSteps& steps, std::span<const SourceFile> files,
               const std::filesystem::path& out_dir, const RunSettings& settings,
               const std::function<void(BatchRecord)>& put, std::stop_token stop = {});

// The engine's own steps; `processor` must outlive them. Processing announces the background
// removal once the source is decoded (enter_stage); saving tells how far the writer has come.
[[nodiscard]] inline BatchSteps engine_steps(const Processor& processor) {
    return {[&processor](const std::filesystem::path& source, const ProcessOptions& run_options) {
                LoadedImage loaded = processor.open_image(source);
                enter_stage(FileStage::removing_background);
                return processor.apply_mode(std::move(loaded), run_options);
            },
            [&processor](const ProcessedImage& processed, const std::filesystem::path& destination,
                         const ProcessOptions& run_options) {
                processor.save_image(processed, destination, run_options, stage_progress(FileStage::writing));
            }};
}

inline void run_batch(const Processor& processor,
                      std::span<const SourceFile> files,
                      const std::filesystem::path& out_dir, const RunSettings& settings,
                      const std::function<void(BatchRecord)>& put, std::stop_token stop = {}) {
    run_batch(engine_steps(processor), files, out_dir, settings, put, std::move(stop));
}

// Processes `files` again, each into its output of an earlier run (`outputs`, in the same order,
// below `out_dir`), which it replaces whole: a result redone is the same result, under the same
// name. Reports like run_batch.
void run_batch_again(const BatchSteps& steps, std::span<const SourceFile> files,
                     std::span<const std::filesystem::path> outputs, const std::filesystem::path& out_dir,
                     const RunSettings& settings, const std::function<void(BatchRecord)>& put,
                     std::stop_token stop = {});

// One shard of a list that several runs divide between them: processes and reports, like
// run_batch, the files of `ordered` (in sharing order) that `shard` holds, numbered within the
// shard. Each output is named as when every file of `ordered` is written (names_when_all_written),
// so shards writing into one folder never take each other's names, and a shard run again writes
// the same names, replacing its own earlier outputs whole.
void run_batch_shard(const BatchSteps& steps, std::span<const SourceFile> ordered, const Shard& shard,
                     const std::filesystem::path& out_dir, const RunSettings& settings,
                     const std::function<void(BatchRecord)>& put, std::stop_token stop = {});

}  // namespace vitrell::batch
