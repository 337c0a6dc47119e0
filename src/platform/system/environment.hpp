#pragma once
// This process's environment variables.

#include <string>

namespace vitrell::platform {

// The value of the variable `name` as UTF-8 (Windows keeps it as UTF-16), empty when it is not set.
[[nodiscard]] std::string environment_value(const char* name);

}  // namespace vitrell::platform
