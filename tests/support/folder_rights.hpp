#pragma once
// Tests that take away a folder's read or write rights (with std::filesystem::permissions) expect
// the system to refuse access afterwards; where it would not, they skip for this reason.

#include <optional>
#include <string>

namespace vitrell::testing {

// Why taking away a folder's rights would not stop this process; nothing when it would.
std::optional<std::string> why_folder_rights_do_not_bind();

}  // namespace vitrell::testing
