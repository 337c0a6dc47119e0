/*
 * Turns the error code that a failed system call leaves behind into an exception text; read the
 * code before another call overwrites it.
 */
#include "engine/system_failure.hpp"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

#include "engine/utf8_path.hpp"

namespace vitrell {

std::error_code last_system_error() {
#ifdef _WIN32
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    return {errno, std::generic_category()};
#endif
}

std::runtime_error system_failure(const std::filesystem::path& subject, std::error_code error) {
    return std::runtime_error(path_to_utf8(subject) + ": " + error.message());
}

}  // namespace vitrell
