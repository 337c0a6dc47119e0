/*
 * Gives the POSIX answers to the search path questions: colon-separated entries taken literally,
 * names tried without extensions, and execute permission deciding what may run.
 */
#include "platform/system/program_search.hpp"

#include <unistd.h>

namespace vitrell::platform {

char search_list_separator() { return ':'; }

std::string_view unquoted_search_entry(std::string_view entry) { return entry; }

std::optional<std::string_view> program_extensions(std::string_view /*pathext*/) { return std::nullopt; }

std::optional<std::string_view> imagemagick6_converter_name() { return "convert"; }

bool may_run(const std::filesystem::path& regular_file) { return ::access(regular_file.c_str(), X_OK) == 0; }

}  // namespace vitrell::platform
