#pragma once
// Reading text as a Tcl list with Tcl's own parser (dialog results, drop data).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vitrell::tcl {

// The list's elements, or nothing when the text is not a well-formed Tcl list.
std::optional<std::vector<std::string>> split_list(std::string_view text);

}  // namespace vitrell::tcl
