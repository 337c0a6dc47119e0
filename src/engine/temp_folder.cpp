/*
 * Creates a uniquely named folder under the system's temporary folder and deletes it with its
 * contents when the object ends. The constructor finds the parent, then claims a fresh name inside
 * it. Windows retries with a new token on a collision, while elsewhere mkdtemp picks the name.
 */
#include "engine/temp_folder.hpp"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "engine/random_token.hpp"
#else
#include <stdlib.h>
#endif

#include "engine/system_failure.hpp"
#include "engine/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
fs::path system_temp_folder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error) throw system_failure("%TEMP%", error);
    return folder;
}
#else
// Unchecked: when the folder is unusable, creating a folder inside it fails with the system's own
// message about it.
fs::path system_temp_folder() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = ::getenv(variable);
        // A variable set to an empty string counts as unset, so the next name is tried.
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}
#endif

#ifdef _WIN32
fs::path make_unique_folder(const fs::path& parent, std::string_view prefix) {
    constexpr int ATTEMPTS = 16;
    std::error_code error;
    fs::path candidate;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        candidate = parent / path_from_utf8(std::string(prefix) + random_token());
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
        error = last_system_error();
        // Only a taken name is worth another token; a different error ends the loop at once.
        if (error.value() != ERROR_ALREADY_EXISTS) break;
    }
    throw system_failure(candidate, error);
}
#else
fs::path make_unique_folder(const fs::path& parent, std::string_view prefix) {
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string that ends in
    // them.
    std::string pattern = (parent / path_from_utf8(std::string(prefix) + "XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr) throw system_failure(parent, last_system_error());
    return fs::path(std::move(pattern));
}
#endif

}  // namespace

TempFolder::TempFolder(std::string_view name_prefix)
    : path_(make_unique_folder(system_temp_folder(), name_prefix)) {}

TempFolder::~TempFolder() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace vitrell
