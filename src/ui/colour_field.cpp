/*
 * Keeps a text entry, a colour swatch and a colour dialog in step through one shared Tcl variable.
 * Typing reaches the variable through the entry's -textvariable and the dialog's result is written
 * to it directly; a write trace then repaints the swatch in both cases. The swatch therefore
 * follows the variable and never has to be updated by whoever changes the colour.
 */
#include "ui/colour_field.hpp"

#include "text/ascii_case.hpp"
#include "text/white_space.hpp"
#include "ui/dialogs.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

constexpr const char* WHITE = "#FFFFFF";

}  // namespace

ColourField::ColourField(tcl::Interpreter& interp, const std::string& group, tcl::Variable& colour,
                         std::string dialog_parent, std::string_view dialog_title, std::function<bool()> can_pick,
                         int entry_width)
    : interp_(interp),
      colour_(colour),
      dialog_parent_(std::move(dialog_parent)),
      dialog_title_(dialog_title),
      can_pick_(std::move(can_pick)),
      entry_(child_path(group, "entry")),
      swatch_(child_path(group, "preview")),
      commands_(interp) {
    interp_.call({"ttk::entry", entry_, "-textvariable", colour_.name(), "-width", entry_width});
    pack_left(interp_, entry_, 0, 0);

    interp_.call({"label", swatch_, "-width", 4, "-relief", "solid", "-borderwidth", 1});
    // Painted once by hand, because the trace set at the end reacts only to later writes.
    show_colour();
    pack_left(interp_, swatch_, 8, 0);

    const std::string pick = child_path(group, "pick");
    interp_.call({"ttk::button", pick, "-text", "取色", "-command", commands_.add("pick_color", [this] { pick_colour(); })});
    pack_left(interp_, pick, 0, 0);

    swatch_trace_.emplace(interp_, colour_, [this] { show_colour(); });
}

// Only the entry changes state. The pick button stays clickable, and can_pick_ decides at each
// click whether it does anything.
void ColourField::set_editable(bool editable) {
    interp_.call({entry_, "configure", "-state", editable ? "normal" : "disabled"});
}

// The swatch shows every colour text Tk can read, white for anything else.
void ColourField::show_colour() {
    try {
        std::string colour(text::trim_white_space(colour_.get()));
        if (colour.empty()) colour = WHITE;
        try {
            // Tk itself judges the text. While "#12FF00" is being typed, "#12" is refused and
            // shows white, whereas "#12F" is already a valid short form and shows its colour.
            interp_.call({swatch_, "configure", "-background", colour});
        } catch (const tcl::TclError&) {
            interp_.call({swatch_, "configure", "-background", WHITE});
        }
    } catch (const tcl::TclError&) {
        // The swatch is cosmetic; it keeps its colour.
    }
}

void ColourField::pick_colour() {
    if (!can_pick_()) return;
    const std::string current = colour_.get();
    std::optional<std::string> chosen;
    try {
        chosen = ask_color(interp_, dialog_parent_, dialog_title_,
                           current.empty() ? std::nullopt : std::optional<std::string_view>(current));
    } catch (const tcl::TclError&) {
        return;  // the dialog cannot start from the entry's text
    }
    // A cancelled dialog leaves the variable alone. A choice such as "#1a2b3c" is stored as
    // "#1A2B3C", and that write repaints the swatch.
    if (chosen) colour_.set(text::ascii_upper(*chosen));
}

}  // namespace vitrell::ui
