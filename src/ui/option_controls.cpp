// The parameters panel's behaviour: drop-down lists that open with one click and ignore the
// wheel, the colour entry that is editable only in the specified-colour mode, its swatch, and
// the colour picker.

#include <algorithm>
#include <cctype>

#include "text/white_space.hpp"
#include "batch/option_texts.hpp"
#include "ui/dialogs.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

namespace {

constexpr const char* WHITE = "#FFFFFF";
constexpr std::string_view PICK_COLOR_TITLE = "选择要去掉的底色";

// The events a wheel turn arrives as. X11 reports it as presses of buttons 4 and 5 as well.
std::vector<const char*> wheel_events(tcl::Interpreter& interp) {
    std::vector<const char*> events = {"<MouseWheel>"};
    if (interp.call({"tk", "windowingsystem"}).text() == "x11") {
        events.push_back("<Button-4>");
        events.push_back("<Button-5>");
    }
    return events;
}

std::string upper_case_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

void TransparentBatchApp::_install_combobox_clickopen(const std::string& cb) {
    const std::string on_click = _command("on_click", [this](const std::vector<std::string>& args) {
        if (!args.empty()) _on_click(args.front());
        return std::string();
    });
    // "+" keeps whatever the widget already does on a click.
    interp_.call({"bind", cb, "<Button-1>", std::string("+").append(tcl::TclObj::list({on_click, "%W"}).text())});
    // "break" keeps the class binding from stepping through the values.
    for (const char* wheel : wheel_events(interp_)) interp_.call({"bind", cb, wheel, "break"});
}

void TransparentBatchApp::_on_click(const std::string& widget) {
    // The combobox's own click handling runs first; the list opens once the loop is idle.
    pending_posts_[widget] = tcl::IdleCallback(interp_, [this, widget] { _post_combobox(widget); });
}

void TransparentBatchApp::_post_combobox(const std::string& cb) {
    try {
        if (interp_.call({cb, "cget", "-state"}).text() == "disabled") return;
        interp_.call({"ttk::combobox::Post", cb});
    } catch (const tcl::TclError&) {
        try {
            interp_.call({"event", "generate", cb, "<Down>"});
        } catch (const tcl::TclError&) {
            // At worst the click behaves as a plain combobox click.
        }
    }
}

void TransparentBatchApp::_refresh_custom_color_state() {
    try {
        const bool editable = mode_var_->get() == batch::mode_label(Mode::remove_custom_color);
        interp_.call({color_entry_, "configure", "-state", editable ? "normal" : "disabled"});
    } catch (const tcl::TclError&) {
        // The entry keeps its previous state.
    }
}

void TransparentBatchApp::_update_color_preview() {
    try {
        std::string colour(text::trim_white_space(custom_color_var_->get()));
        if (colour.empty()) colour = WHITE;
        try {
            interp_.call({color_preview_, "configure", "-background", colour});
        } catch (const tcl::TclError&) {
            interp_.call({color_preview_, "configure", "-background", WHITE});
        }
    } catch (const tcl::TclError&) {
        // The swatch is cosmetic; it keeps its colour.
    }
}

void TransparentBatchApp::pick_color() {
    if (mode_var_->get() != batch::mode_label(Mode::remove_custom_color)) return;
    const std::string current = custom_color_var_->get();
    std::optional<std::string> chosen;
    try {
        chosen = ask_color(interp_, root_.path, PICK_COLOR_TITLE,
                           current.empty() ? std::nullopt : std::optional<std::string_view>(current));
    } catch (const tcl::TclError&) {
        return;  // the dialog cannot start from the entry's text
    }
    if (chosen) custom_color_var_->set(upper_case_ascii(*chosen));
}

}  // namespace vitrell::ui
