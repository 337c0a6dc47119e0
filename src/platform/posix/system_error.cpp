#include "platform/system/system_error.hpp"

#include <cerrno>

namespace vitrell::platform {

std::error_code last_system_error() { return {errno, std::generic_category()}; }

}  // namespace vitrell::platform
