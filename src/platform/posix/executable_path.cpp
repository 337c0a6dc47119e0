/*
 * Finds the running program's own path through /proc, or an empty path when that link cannot be
 * read.
 */
#include "platform/system/executable_path.hpp"

#include <system_error>

namespace vitrell::platform {

namespace fs = std::filesystem;

fs::path executable_path() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace vitrell::platform
