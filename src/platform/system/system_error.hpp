#pragma once
// The error a failed system call leaves behind.

#include <optional>
#include <system_error>

namespace vitrell::platform {

// errno on POSIX, GetLastError() on Windows; read it right after the call that failed.
[[nodiscard]] std::error_code last_system_error();

// The failures common enough that messages name them in the user's own words.
enum class CommonFailure {
    no_permission,
    disk_full,
    read_only,
    not_found,
};

// Which common failure a code of the system's own numbering (GetLastError() on Windows) stands
// for. Codes of the portable numbering (errno, std::errc) are left to the caller, which compares
// them the same way on every system.
[[nodiscard]] std::optional<CommonFailure> common_native_failure(std::error_code error);

}  // namespace vitrell::platform
