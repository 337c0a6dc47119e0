#pragma once
// Failures of the operating system travel with its own message and the path they concern.

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/system/system_error.hpp"

namespace vitrell {

// The error the last failed system call left behind, for system_failure.
using platform::last_system_error;

// "<path>: <the system's message>".
std::runtime_error system_failure(const std::filesystem::path& subject, std::error_code error);

}  // namespace vitrell
