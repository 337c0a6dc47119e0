/*
 * Splits text with Tcl's list parser and copies the elements into C++ strings.
 */
#include "ui/tcl/tcl_list.hpp"

#include <memory>

#include <tcl.h>

namespace vitrell::tcl {

std::optional<std::vector<std::string>> split_list(std::string_view text) {
    // The parser needs a terminating null, which a string_view need not have.
    const std::string terminated(text);
    int count = 0;
    const char** items = nullptr;
    if (Tcl_SplitList(nullptr, terminated.c_str(), &count, &items) != TCL_OK) return std::nullopt;
    // Frees the parser's block even if building the vector throws.
    std::unique_ptr<const char*, void (*)(const char**)> owned(
        items, [](const char** block) { Tcl_Free(reinterpret_cast<char*>(block)); });
    return std::vector<std::string>(items, items + count);
}

}  // namespace vitrell::tcl
