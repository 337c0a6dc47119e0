/*
 * Finds a program by name in the folders of a search path. The one-argument search reads PATH and
 * PATHEXT from the environment and passes them to the three-argument one, which splits the path,
 * drops unusable entries and tests the candidate names in each folder left. The first runnable
 * file wins, so folder order counts before extension order.
 */
#include "engine/program_search.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "engine/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char LIST_SEPARATOR = ';';
#else
constexpr char LIST_SEPARATOR = ':';
#endif

// The items are views into `list`, so its text must outlive them. Empty items are kept for the
// callers to skip: with ':' as separator, "/a::/b" gives "/a", "" and "/b".
std::vector<std::string_view> split_list(std::string_view list) {
    std::vector<std::string_view> items;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(LIST_SEPARATOR, start);
        items.push_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

std::optional<fs::path> absolute_folder(std::string_view entry) {
#ifdef _WIN32
    // Windows allows quoted PATH entries.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
#endif
    if (entry.empty()) return std::nullopt;
    fs::path folder = path_from_utf8(entry);
    // A relative entry would make the result depend on the current folder.
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

bool is_runnable(const fs::path& candidate) {
    // With an error code, a candidate that cannot be examined counts as not runnable instead of
    // throwing.
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) return false;
#ifdef _WIN32
    return true;
#else
    // Folders can pass X_OK too, hence the regular-file test first.
    return ::access(candidate.c_str(), X_OK) == 0;
#endif
}

// The names tried in each folder: on Windows the name with each extension, as the command shell does.
std::vector<std::string> candidate_names(std::string_view name, std::string_view extensions) {
#ifdef _WIN32
    if (extensions.empty()) extensions = ".COM;.EXE;.BAT;.CMD";
    std::vector<std::string> names;
    for (std::string_view extension : split_list(extensions)) {
        if (!extension.empty()) names.push_back(std::string(name) + std::string(extension));
    }
    return names;
#else
    (void)extensions;
    return {std::string(name)};
#endif
}

std::string environment_value(const char* name) {
#ifdef _WIN32
    // Widens char by char, which suits ASCII names only.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    return value != nullptr ? path_to_utf8(fs::path(value)) : "";
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

}  // namespace

std::optional<fs::path> find_on_search_path(std::string_view name, std::string_view search_path,
                                            std::string_view extensions) {
    const std::vector<std::string> names = candidate_names(name, extensions);
    for (std::string_view entry : split_list(search_path)) {
        const std::optional<fs::path> folder = absolute_folder(entry);
        if (!folder) continue;
        for (const std::string& candidate_name : names) {
            fs::path candidate = *folder / path_from_utf8(candidate_name);
            if (is_runnable(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> find_on_search_path(std::string_view name) {
    // Both temporary strings live until the call returns, and the result owns its path.
    return find_on_search_path(name, environment_value("PATH"), environment_value("PATHEXT"));
}

}  // namespace vitrell
