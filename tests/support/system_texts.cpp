/*
 * Produces the texts and spellings a test expects from the running system. Failure texts are made
 * by passing the platform's own error code through system_reason.
 */
#include "support/system_texts.hpp"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::testing {

#ifdef _WIN32
std::string missing_folder_text() { return system_reason({ERROR_PATH_NOT_FOUND, std::system_category()}); }
std::string is_a_folder_text() { return system_reason({ERROR_ACCESS_DENIED, std::system_category()}); }
// Windows reports a file used as a folder just like a missing folder, so both texts are the same.
std::string file_for_a_folder_text() { return system_reason({ERROR_PATH_NOT_FOUND, std::system_category()}); }

bool hidden_from_file_managers(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // count as hidden.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::string with_system_line_ends(std::string_view text) {
    std::string result;
    for (char c : text) {
        // Existing "\r\n" would become "\r\r\n", so the text must use bare "\n".
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}
#else
std::string missing_folder_text() { return system_reason({ENOENT, std::generic_category()}); }
std::string is_a_folder_text() { return system_reason({EISDIR, std::generic_category()}); }
std::string file_for_a_folder_text() { return system_reason({ENOTDIR, std::generic_category()}); }

std::string with_system_line_ends(std::string_view text) { return std::string(text); }

bool hidden_from_file_managers(const std::filesystem::path& file) {
    // Looks at the last component only; a dot folder further up does not count.
    return file.filename().native().starts_with('.');
}
#endif

std::string system_spelling(std::string_view path) {
    return path_to_utf8(path_from_utf8(path).make_preferred());
}

}  // namespace vitrell::testing
