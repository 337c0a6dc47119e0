/*
 * Creates the folder, then checks that a directory really stands there, so a file of that name
 * ends in an exception.
 */
#include "ui/output_folder.hpp"

#include <system_error>

namespace vitrell::ui {

void create_output_folder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    if (!std::filesystem::is_directory(folder)) {
        throw std::filesystem::filesystem_error(
            "cannot create directory", folder, std::make_error_code(std::errc::not_a_directory));
    }
}

}  // namespace vitrell::ui
