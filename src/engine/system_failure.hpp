#pragma once
// Failures of the operating system travel with its own message and the path they concern.

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vitrell {

// The error the last failed system call left behind (errno, or GetLastError() on Windows).
std::error_code last_system_error();

// "<path>: <the system's message>".
std::runtime_error system_failure(const std::filesystem::path& subject, std::error_code error);

}  // namespace vitrell
