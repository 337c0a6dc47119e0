#pragma once
// How much memory the machine has, for limits that scale with it.

#include <cstdint>
#include <optional>

namespace vitrell::platform {

// Installed physical memory in bytes, or nothing when the system does not say.
[[nodiscard]] std::optional<uint64_t> physical_memory_bytes();

}  // namespace vitrell::platform
