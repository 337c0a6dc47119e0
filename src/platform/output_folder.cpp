#include "platform/output_folder.hpp"

#include <string>
#include <system_error>

#include "platform/random_token.hpp"
#include "platform/system/new_file.hpp"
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

void check_folder_writable(const std::filesystem::path& folder) {
    constexpr int ATTEMPTS = 16;
    std::error_code error;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const std::filesystem::path probe = folder / (".vitrell-write-check." + random_token() + ".tmp");
        const platform::NewFileOutcome outcome = platform::write_new_file(probe, {});
        if (outcome.created) {
            std::error_code ignored;
            std::filesystem::remove(probe, ignored);
        }
        error = outcome.error;
        if (outcome.created || !platform::is_name_taken(error)) break;
    }
    if (error) throw system_failure(folder, error);
}

}  // namespace vitrell
