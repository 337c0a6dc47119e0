#include "platform/output_folder.hpp"

#include <system_error>

#include "platform/system_failure.hpp"

namespace vitrell {

void create_output_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Some libraries report a file in the way as success; the folder must be there all the same.
    if (!error && !std::filesystem::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) throw system_failure(folder, error);
}

}  // namespace vitrell
