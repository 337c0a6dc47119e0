#pragma once
// Looking a program up along the executable search path.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vitrell {

// Searches the folders of `search_path` (the PATH value) in order. Only absolute entries count:
// an empty or relative entry would make the result depend on the current folder, which the user
// does not control, and the current folder itself is never searched. On POSIX the name must be an
// executable regular file; on Windows each extension of `extensions` (the PATHEXT value, with the
// usual default when empty) is tried in order, and the file must exist.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name, std::string_view search_path,
                                                         std::string_view extensions);

// The same with this process's PATH and PATHEXT.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name);

}  // namespace vitrell
