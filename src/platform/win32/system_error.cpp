#include "platform/system/system_error.hpp"

#include <windows.h>

namespace vitrell::platform {

std::error_code last_system_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

}  // namespace vitrell::platform
