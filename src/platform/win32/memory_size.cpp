/*
 * Asks the system how much physical memory it has, giving nothing when no figure is available.
 */
#include "platform/system/memory_size.hpp"

#include <windows.h>

namespace vitrell::platform {

std::optional<uint64_t> physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
    return status.ullTotalPhys;
}

}  // namespace vitrell::platform
