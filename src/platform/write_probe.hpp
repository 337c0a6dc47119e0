#pragma once
// Finding out whether a folder takes new files, before anything that matters is written there.

#include <filesystem>
#include <system_error>

namespace vitrell::platform {

// Creates and removes an empty hidden file with a name of its own in `folder`; the system's error
// when the file cannot be made, none when it can.
[[nodiscard]] std::error_code folder_write_error(const std::filesystem::path& folder);

}  // namespace vitrell::platform
