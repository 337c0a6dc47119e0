#include "ui/usable_screen_area.hpp"

namespace vitrell::ui {

// Tk tells the screen's size but not where panels or a taskbar sit, so the whole screen counts.
WindowSize usable_screen_area(tcl::Interpreter& interp, const std::string& window) {
    return {std::stoi(interp.call({"winfo", "screenwidth", window}).text()),
            std::stoi(interp.call({"winfo", "screenheight", window}).text())};
}

}  // namespace vitrell::ui
