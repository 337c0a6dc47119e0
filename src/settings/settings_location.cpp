/*
 * Picks the settings file's place by testing the program's folder, and separately picks the file
 * to read, which may still be the one beside the program.
 */
#include "settings/settings_location.hpp"

#include <stdexcept>
#include <system_error>

#include "platform/output_folder.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

bool takes_files(const fs::path& folder) {
    try {
        check_folder_writable(folder);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

SettingsLocation settings_location(const fs::path& beside_program, const std::optional<fs::path>& user_folder) {
    // Without a user folder there is no alternative, so the check is skipped and the program's
    // folder is used even if read-only.
    if (!user_folder || takes_files(beside_program.parent_path())) return {beside_program, false};
    return {*user_folder / beside_program.filename(), true};
}

fs::path settings_to_load(const SettingsLocation& location, const fs::path& beside_program) {
    std::error_code error;
    // A failed lookup also makes exists return false and so leads to the file beside the program.
    if (location.in_user_folder && !fs::exists(location.file, error)) return beside_program;
    return location.file;
}

}  // namespace vitrell
