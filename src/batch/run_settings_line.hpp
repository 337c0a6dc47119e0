#pragma once
// The log line that states with which settings a run was made, so that its outputs can be told
// apart from those of another run once the fields have changed.

#include <filesystem>
#include <string>

#include "engine/options.hpp"

namespace vitrell::batch {

// "本次设置：去白底，阈值 20，输出 PNG，输出目录 /home/u/out": the mode, the tolerance, the
// colour in the specified-colour mode, the format with its quality, then each refinement and output
// choice that is on, and the output folder.
[[nodiscard]] std::string run_settings_line(const ProcessOptions& options, const std::filesystem::path& out_dir);

}  // namespace vitrell::batch
