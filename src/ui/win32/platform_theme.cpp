/*
 * Looks for "vista" among the themes Tk reports and switches to it only when listed, so its
 * absence is no error.
 */
#include "ui/root_window.hpp"
#include "ui/tcl/tcl_error.hpp"

namespace vitrell::ui {

void apply_platform_theme(tcl::Interpreter& interp) {
    try {
        for (const tcl::TclObj& name : interp.call({"ttk::style", "theme", "names"}).elements()) {
            if (name.text() == "vista") {
                interp.call({"ttk::style", "theme", "use", "vista"});
                return;
            }
        }
    } catch (const tcl::TclError&) {
        // The default theme stays.
    }
}

}  // namespace vitrell::ui
