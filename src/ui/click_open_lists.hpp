#pragma once
// Read-only lists (ttk::combobox) that open with one click anywhere on them and ignore the mouse
// wheel, so a scroll over the panel never changes an option by accident.

#include <map>
#include <string>

#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/timer.hpp"

namespace vitrell::ui {

class ClickOpenLists {
public:
    explicit ClickOpenLists(tcl::Interpreter& interp);
    ClickOpenLists(const ClickOpenLists&) = delete;
    ClickOpenLists& operator=(const ClickOpenLists&) = delete;

    void add(const std::string& combobox);

private:
    void post_list(const std::string& combobox);

    tcl::Interpreter& interp_;
    tcl::CommandSet commands_;
    std::string on_click_;  // the command every list's click calls, with the list's path
    // The list posts waiting for the next idle moment, one per combobox.
    std::map<std::string, tcl::IdleCallback> pending_posts_;
};

}  // namespace vitrell::ui
