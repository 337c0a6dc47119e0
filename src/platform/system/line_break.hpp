#pragma once
// The line break of text files meant to be opened in the system's own editors.

#include <string_view>

namespace vitrell::platform {

// "\n"; "\r\n" on Windows.
[[nodiscard]] std::string_view text_file_line_break();

}  // namespace vitrell::platform
