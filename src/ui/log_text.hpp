#pragma once
// Text rules of the log panel.

#include <string_view>

namespace vitrell::ui {

// `text` without the white space at its end: ASCII blanks and controls as well as the Unicode
// spaces and line separators (no-break space, ideographic space, ...). UTF-8 in and out.
[[nodiscard]] std::string_view strip_trailing_whitespace(std::string_view text);

}  // namespace vitrell::ui
