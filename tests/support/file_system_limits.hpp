#pragma once
// What some systems do not let a test do: take away a folder's rights so that access is refused,
// or make symbolic links. Tests that need it skip with the reason.

#include <filesystem>
#include <optional>
#include <string>

namespace vitrell::testing {

// Why taking away a folder's rights would not stop this process; nothing when it would.
std::optional<std::string> why_folder_rights_do_not_bind();

// Why no symbolic link can be made in `folder`; nothing when one can (a probe is made and removed).
std::optional<std::string> why_links_cannot_be_made(const std::filesystem::path& folder);

}  // namespace vitrell::testing
