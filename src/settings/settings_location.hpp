#pragma once
// Where the settings file is kept: beside the program while its folder takes new files (a portable
// folder keeps its settings with it), otherwise in the user's own settings folder, so that a
// program installed where users may not write (under Program Files, /usr) still keeps them.

#include <filesystem>
#include <optional>

namespace vitrell {

struct SettingsLocation {
    std::filesystem::path file;
    bool in_user_folder = false;
};

// `beside_program`: the settings file in the program's folder; `user_folder`: the user's settings
// folder for this program, if the system names one. Decided anew at each call, so a folder that
// became writable is used again.
[[nodiscard]] SettingsLocation settings_location(const std::filesystem::path& beside_program,
                                                 const std::optional<std::filesystem::path>& user_folder);

// The file to load from: the location's own, or while it has none yet, the one beside the program
// (an installation may ship one with its defaults).
[[nodiscard]] std::filesystem::path settings_to_load(const SettingsLocation& location,
                                                     const std::filesystem::path& beside_program);

}  // namespace vitrell
