#include "platform/system/file_names.hpp"

namespace vitrell::platform {

NativeView path_separators() { return "/"; }

// POSIX paths are UTF-8 already.
std::string utf8_from_native(NativeText text) { return text; }

std::string comparison_key(NativeView native) { return std::string(native); }

}  // namespace vitrell::platform
