/*
 * Reads an environment variable as UTF-8 text; an unset one gives an empty string.
 */
#include "platform/system/environment.hpp"

#include <cstdlib>
#include <filesystem>

#include "platform/utf8_path.hpp"

namespace vitrell::platform {

std::string environment_value(const char* name) {
    // Widens char by char without decoding, so the name must be ASCII.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    return value != nullptr ? path_to_utf8(std::filesystem::path(value)) : "";
}

}  // namespace vitrell::platform
