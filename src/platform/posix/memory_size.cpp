/*
 * Multiplies page count by page size, both widened to 64 bits first so the product cannot overflow
 * a 32-bit long.
 */
#include "platform/system/memory_size.hpp"

#include <unistd.h>

namespace vitrell::platform {

std::optional<uint64_t> physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return std::nullopt;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace vitrell::platform
