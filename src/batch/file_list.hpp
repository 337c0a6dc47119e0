#pragma once
// A list of paths kept in a text file, one per line, as scripts and schedulers hand them over.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vitrell::batch {

struct FileListError {
    std::string message;
};

// The paths in a list file's bytes: UTF-8 with or without a byte-order mark, lines ended by "\n"
// or "\r\n", blank lines (nothing, or spaces and tabs only) passed over, every other line taken as
// it is. A list in UTF-16 or not in UTF-8 gives a message naming `list_name` and, for a bad line,
// its number.
[[nodiscard]] std::variant<std::vector<std::string>, FileListError> paths_in_list(std::string_view bytes,
                                                                                 std::string_view list_name);

// The same, read from `in` piece by piece: binary data (a NUL byte, as /dev/zero gives) or a line
// longer than `longest_line` bytes (the longest path the system takes) ends the reading at once
// with a message, so that no input makes the list grow without bound. A read that fails leaves
// `in` bad, for the caller to report.
[[nodiscard]] std::variant<std::vector<std::string>, FileListError> paths_in_list_stream(std::istream& in,
                                                                                        std::string_view list_name,
                                                                                        size_t longest_line);

}  // namespace vitrell::batch
