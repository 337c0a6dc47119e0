#pragma once
// The folder where the system keeps each user's program settings.

#include <filesystem>
#include <optional>

namespace vitrell::platform {

// This program's folder in it: "%APPDATA%\Vitrell" on Windows, "$XDG_CONFIG_HOME/vitrell" or
// "~/.config/vitrell" elsewhere. Nothing when the environment names no such place. The folder need
// not exist yet.
[[nodiscard]] std::optional<std::filesystem::path> user_config_folder();

}  // namespace vitrell::platform
