#include "ui/click_open_lists.hpp"

#include <vector>

#include "ui/tcl/tcl_error.hpp"

namespace vitrell::ui {

namespace {

// The events a wheel turn arrives as. X11 reports it as presses of buttons 4 and 5 as well.
[[nodiscard]] std::vector<const char*> wheel_events(tcl::Interpreter& interp) {
    std::vector<const char*> events = {"<MouseWheel>"};
    if (interp.call({"tk", "windowingsystem"}).text() == "x11") {
        events.push_back("<Button-4>");
        events.push_back("<Button-5>");
    }
    return events;
}

}  // namespace

ClickOpenLists::ClickOpenLists(tcl::Interpreter& interp) : interp_(interp), commands_(interp) {
    on_click_ = commands_.add("on_click", [this](const std::vector<std::string>& args) {
        if (args.empty()) return std::string();
        // The combobox's own click handling runs first; the list opens once the loop is idle.
        const std::string widget = args.front();
        pending_posts_[widget] = tcl::IdleCallback(interp_, [this, widget] { post_list(widget); });
        return std::string();
    });
}

void ClickOpenLists::add(const std::string& combobox) {
    // "+" keeps whatever the widget already does on a click.
    interp_.call({"bind", combobox, "<Button-1>", std::string("+").append(tcl::TclObj::list({on_click_, "%W"}).text())});
    // "break" keeps the class binding from stepping through the values.
    for (const char* wheel : wheel_events(interp_)) interp_.call({"bind", combobox, wheel, "break"});
}

void ClickOpenLists::post_list(const std::string& combobox) {
    try {
        if (interp_.call({combobox, "cget", "-state"}).text() == "disabled") return;
        interp_.call({"ttk::combobox::Post", combobox});
    } catch (const tcl::TclError&) {
        try {
            interp_.call({"event", "generate", combobox, "<Down>"});
        } catch (const tcl::TclError&) {
            // At worst the click behaves as a plain combobox click.
        }
    }
}

}  // namespace vitrell::ui
