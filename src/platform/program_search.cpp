/*
 * Turns a search path into folders and returns the first runnable candidate. The names to try are
 * built once and all tested in one folder before the next, so folder order outranks extension
 * order. The separator, quoting and extension rules come from the platform functions.
 */
#include "platform/program_search.hpp"

#include <string>
#include <vector>

#include "platform/system/environment.hpp"
#include "platform/system/program_search.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// Keeps empty items: with ':' as separator, "a::b" gives "a", "" and "b", and an empty list gives
// one empty item. The views point into `list`, whose text must outlive them.
std::vector<std::string_view> split_list(std::string_view list) {
    std::vector<std::string_view> items;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(platform::search_list_separator(), start);
        items.push_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

// Unquotes before testing, since a leading quote would make an absolute folder look relative.
std::optional<fs::path> absolute_folder(std::string_view entry) {
    entry = platform::unquoted_search_entry(entry);
    if (entry.empty()) return std::nullopt;
    fs::path folder = path_from_utf8(entry);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

// With the error argument, a missing or unreadable candidate counts as not runnable instead of
// throwing.
bool is_runnable(const fs::path& candidate) {
    std::error_code error;
    return fs::is_regular_file(candidate, error) && platform::may_run(candidate);
}

// The names tried in each folder: where the system has program extensions, the name with each of
// them, as the command shell does.
std::vector<std::string> candidate_names(std::string_view name, std::string_view pathext) {
    const std::optional<std::string_view> extensions = platform::program_extensions(pathext);
    if (!extensions) return {std::string(name)};
    std::vector<std::string> names;
    for (std::string_view extension : split_list(*extensions)) {
        // An empty item, as from a trailing separator, would otherwise add the bare name.
        if (!extension.empty()) names.push_back(std::string(name) + std::string(extension));
    }
    return names;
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
    // The temporary strings live until the call returns, and the result owns its path.
    return find_on_search_path(name, platform::environment_value("PATH"), platform::environment_value("PATHEXT"));
}

}  // namespace vitrell
