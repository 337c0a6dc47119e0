#pragma once
// The system part of temporary folders: where they go and how a unique one is made.

#include <filesystem>
#include <string_view>

namespace vitrell::platform {

// The system's folder for temporary files. Throws with the system's message where the system says
// it has none; elsewhere an unusable folder shows when something is made in it.
[[nodiscard]] std::filesystem::path system_temp_folder();

// Makes a new folder in `parent` named `prefix` (UTF-8) and an ending no other folder there has.
// Throws with the system's message when it cannot.
[[nodiscard]] std::filesystem::path make_unique_folder(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace vitrell::platform
