#pragma once
// The per-file loop of a run: process, name the output, save, report. Both the window's worker
// thread and vitrell-cli run exactly this.

#include <filesystem>
#include <functional>
#include <vector>

#include "batch/batch_records.hpp"
#include "engine/transparent_processor.hpp"

namespace vitrell::batch {

// The output file for a source: the stem followed by the format's extension, inside out_dir.
std::filesystem::path output_path_for(const std::filesystem::path& source,
                                      const std::filesystem::path& out_dir,
                                      std::string_view output_format);

// Processes `files` strictly in order. For each file puts one LogRecord then one ProgressRecord;
// after the last, one DoneRecord. A failing file is reported and the run goes on.
void run_batch(const TransparentProcessor& processor,
               const std::vector<std::filesystem::path>& files,
               const std::filesystem::path& out_dir, const ProcessOptions& options,
               const std::function<void(BatchRecord)>& put);

}  // namespace vitrell::batch
