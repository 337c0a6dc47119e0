#pragma once
// Failures of the operating system travel with its own message and the path they concern.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/system/system_error.hpp"

namespace vitrell {

// The error the last failed system call left behind, for system_failure.
using platform::last_system_error;

// The reason as the user reads it: Chinese words with the system's own text in brackets, "没有权限
// （Permission denied）"; the common failures (no permission, disk full, read-only, not found) by
// name, any other as "系统错误".
[[nodiscard]] std::string system_reason(std::error_code error);

// "<path>: <system_reason>".
std::runtime_error system_failure(const std::filesystem::path& subject, std::error_code error);

}  // namespace vitrell
