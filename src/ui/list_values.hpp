#pragma once
// What the parameters panel's lists and check boxes share: a list's values as one Tcl list, and the
// value a ticked check box holds.

#include <span>
#include <string_view>
#include <vector>

#include "ui/tcl/tcl_obj.hpp"

namespace vitrell::ui {

inline constexpr std::string_view TICKED = "1";  // a check box's on value unless it is given another

[[nodiscard]] inline tcl::TclObj text_list(std::span<const std::string_view> items) {
    std::vector<tcl::TclObj> elements(items.begin(), items.end());
    return tcl::TclObj::list(elements);
}

}  // namespace vitrell::ui
