/*
 * Tells tests whether removing folder rights has an effect for this process, judged by platform
 * and effective user.
 */
#include "support/folder_rights.hpp"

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

}  // namespace vitrell::testing
