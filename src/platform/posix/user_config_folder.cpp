#include "platform/system/user_config_folder.hpp"

#include "platform/system/environment.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

// A relative XDG_CONFIG_HOME is invalid by the base directory rules, and is passed over.
std::optional<fs::path> user_config_folder() {
    const fs::path config_home = environment_value("XDG_CONFIG_HOME");
    if (config_home.is_absolute()) return config_home / "vitrell";
    const fs::path home = environment_value("HOME");
    if (home.is_absolute()) return home / ".config" / "vitrell";
    return std::nullopt;
}

}  // namespace vitrell::platform
