#pragma once
// Where the running program's executable is.

#include <filesystem>

namespace vitrell::platform {

// The running executable's full path as the system reports it; empty when it does not.
[[nodiscard]] std::filesystem::path executable_path();

}  // namespace vitrell::platform
