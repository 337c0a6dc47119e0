#include "platform/system/system_error.hpp"

#include <cerrno>

namespace vitrell::platform {

std::error_code last_system_error() { return {errno, std::generic_category()}; }

// Here the system's own numbering is errno's: nothing beyond the portable comparison.
std::optional<CommonFailure> common_native_failure(std::error_code) { return std::nullopt; }

}  // namespace vitrell::platform
