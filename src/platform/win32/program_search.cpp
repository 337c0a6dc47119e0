/*
 * Supplies the Windows rules for finding a program by name: how the search list is split and
 * unquoted, and which extensions to try.
 */
#include "platform/system/program_search.hpp"

namespace vitrell::platform {

char search_list_separator() { return ';'; }

std::string_view unquoted_search_entry(std::string_view entry) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') return entry.substr(1, entry.size() - 2);
    return entry;
}

std::optional<std::string_view> program_extensions(std::string_view pathext) {
    // An empty list falls back to four usual extensions, so a result is always present here.
    return pathext.empty() ? ".COM;.EXE;.BAT;.CMD" : pathext;
}

std::optional<std::string_view> imagemagick6_converter_name() { return std::nullopt; }

bool may_run(const std::filesystem::path& /*regular_file*/) { return true; }

}  // namespace vitrell::platform
