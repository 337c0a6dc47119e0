/*
 * Finds out whether the system and user running the tests can exercise folder rights and symbolic
 * links, giving a reason to skip if not.
 */
#include "support/file_system_limits.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vitrell::testing {

std::optional<std::string> why_folder_rights_do_not_bind() {
#ifdef _WIN32
    return "on Windows these rights only set a folder's read-only attribute, which does not stop access";
#else
    if (geteuid() == 0) return "root reads and writes every folder";
    return std::nullopt;
#endif
}

std::optional<std::string> why_links_cannot_be_made(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / "link probe";
    std::error_code error;
    std::filesystem::create_symlink(folder, probe, error);
    if (error) return "this system makes no symbolic links here: " + error.message();
    // Removes the link itself, not the folder it points to. The probe's name must be unused, or
    // creation fails.
    std::filesystem::remove(probe, error);
    return std::nullopt;
}

}  // namespace vitrell::testing
