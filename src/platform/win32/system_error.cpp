/*
 * Wraps the calling thread's last Windows error in a std::error_code and sorts such codes into the
 * common failures.
 */
#include "platform/system/system_error.hpp"

#include <windows.h>

namespace vitrell::platform {

std::error_code last_system_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

std::optional<CommonFailure> common_native_failure(std::error_code error) {
    // Numbers have meaning only within their category: 5 is ERROR_ACCESS_DENIED here, but an
    // input/output error in errno's numbering.
    if (error.category() != std::system_category()) return std::nullopt;
    switch (static_cast<DWORD>(error.value())) {
        case ERROR_ACCESS_DENIED: return CommonFailure::no_permission;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return CommonFailure::disk_full;
        case ERROR_WRITE_PROTECT: return CommonFailure::read_only;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return CommonFailure::not_found;
        default: return std::nullopt;
    }
}

}  // namespace vitrell::platform
