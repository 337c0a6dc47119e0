/*
 * Finds the path of the running program, or an empty path when the system cannot give it whole.
 */
#include "platform/system/executable_path.hpp"

#include <windows.h>

#include <string>

namespace vitrell::platform {

namespace fs = std::filesystem;

fs::path executable_path() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut short and reported with the buffer's full size, so that
    // length counts as failure.
    if (length == 0 || length >= buffer.size()) return fs::path();
    buffer.resize(length);
    return fs::path(buffer);
}

}  // namespace vitrell::platform
