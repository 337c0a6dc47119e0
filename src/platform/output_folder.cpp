#include "platform/output_folder.hpp"

#include <string>
#include <system_error>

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
    platform::FreshFile probe = platform::create_fresh_file(
        [&folder](const std::string& token) { return folder / (".vitrell-write-check." + token + ".tmp"); });
    if (!probe.file) throw system_failure(folder, probe.error);
    const std::error_code error = probe.file->finish();
    probe.file.reset();  // closed before it is removed, which Windows requires
    std::error_code ignored;
    std::filesystem::remove(probe.path, ignored);
    if (error) throw system_failure(folder, error);
}

}  // namespace vitrell
