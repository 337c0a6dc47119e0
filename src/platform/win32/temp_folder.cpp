/*
 * Finds the system's temporary folder and creates new, randomly named folders under a given
 * parent, throwing when either fails.
 */
#include "platform/system/temp_folder.hpp"

#include <windows.h>

#include <string>
#include <system_error>

#include "platform/random_token.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

fs::path system_temp_folder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error) throw system_failure("%TEMP%", error);
    return folder;
}

fs::path make_unique_folder(const fs::path& parent, std::string_view prefix) {
    constexpr int ATTEMPTS = 16;
    std::error_code error;
    fs::path candidate;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        candidate = parent / path_from_utf8(std::string(prefix) + random_token());
        // The call fails on a name that already exists, so a folder returned here was made by this
        // call.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
        error = last_system_error();
        // Only a name collision is worth another token; an error such as a missing parent would
        // just repeat.
        if (error.value() != ERROR_ALREADY_EXISTS) break;
    }
    throw system_failure(candidate, error);
}

}  // namespace vitrell::platform
