#pragma once
// The per-file loop of a run: process, name the output, save, report. Both the window's worker
// thread and vitrell-cli run exactly this.

#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>

#include "batch/batch_records.hpp"
#include "engine/processor.hpp"

namespace vitrell::batch {

// The two engine calls a run makes per file; the engine's own in run_batch, others in tests.
struct BatchSteps {
    std::function<ProcessedImage(const std::filesystem::path& source, const ProcessOptions& options)>
        process;
    std::function<void(const RgbaImage& image, const std::filesystem::path& destination, OutputFormat format)>
        save;
};

// Processes `files` (UTF-8 path texts) strictly in order. For each file puts one LogRecord (two when
// the result deserves a second look, see result_notes) then one ProgressRecord; after the last, one
// DoneRecord. A failing file is reported and the run goes on;
// no failure of a file escapes (`put` itself must not throw). No output replaces another output of
// the run or one of its sources (RunOutputNames). A stop requested through `stop` is honoured
// between files: no further file is started, and the DoneRecord counts the files handled so far
// against the whole list.
void run_batch(const BatchSteps& steps, std::span<const std::string> files,
               const std::filesystem::path& out_dir, const ProcessOptions& options,
               const std::function<void(BatchRecord)>& put, std::stop_token stop = {});

// The engine's own steps; `processor` must outlive them.
[[nodiscard]] inline BatchSteps engine_steps(const Processor& processor) {
    return {[&processor](const std::filesystem::path& source, const ProcessOptions& run_options) {
                return processor.apply_mode(source, run_options);
            },
            [&processor](const RgbaImage& image, const std::filesystem::path& destination,
                         OutputFormat format) { processor.save_image(image, destination, format); }};
}

inline void run_batch(const Processor& processor,
                      std::span<const std::string> files,
                      const std::filesystem::path& out_dir, const ProcessOptions& options,
                      const std::function<void(BatchRecord)>& put, std::stop_token stop = {}) {
    run_batch(engine_steps(processor), files, out_dir, options, put, std::move(stop));
}

}  // namespace vitrell::batch
