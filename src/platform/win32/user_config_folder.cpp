/*
 * Builds the per-user settings folder from APPDATA, and gives nothing when the value is not an
 * absolute path, which includes an empty one.
 */
#include "platform/system/user_config_folder.hpp"

#include "platform/system/environment.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

std::optional<fs::path> user_config_folder() {
    const fs::path app_data = path_from_utf8(environment_value("APPDATA"));
    if (!app_data.is_absolute()) return std::nullopt;
    return app_data / "Vitrell";
}

}  // namespace vitrell::platform
