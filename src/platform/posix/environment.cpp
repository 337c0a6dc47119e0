/*
 * Reads an environment variable, giving an empty string when it is not set.
 */
#include "platform/system/environment.hpp"

#include <cstdlib>

namespace vitrell::platform {

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace vitrell::platform
