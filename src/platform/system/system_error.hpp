#pragma once
// The error a failed system call leaves behind.

#include <system_error>

namespace vitrell::platform {

// errno on POSIX, GetLastError() on Windows; read it right after the call that failed.
[[nodiscard]] std::error_code last_system_error();

}  // namespace vitrell::platform
