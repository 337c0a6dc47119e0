#pragma once
// The settings record and its JSON file beside the program.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/process_options.hpp"

namespace vitrell {

inline constexpr std::string_view CONFIG_NAME = "transparent_batch_v1_config.json";
inline constexpr std::string_view DEFAULT_WINDOW_GEOMETRY = "1080x780";

struct AppConfig {
    std::string window_geometry{DEFAULT_WINDOW_GEOMETRY};
    std::string mode{MODE_AUTO};
    long long threshold = 20;
    std::string output_format = "PNG";
    std::string custom_color = "#FFFFFF";

    // The settings file in the program's resource folder.
    static std::filesystem::path config_path();

    // Never report anything: a missing or broken file leaves what could not be read at its default.
    void load();
    void save() const;
    void load_from(const std::filesystem::path& file);
    void save_to(const std::filesystem::path& file) const;
};

}  // namespace vitrell
