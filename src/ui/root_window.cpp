#include "ui/root_window.hpp"

#include "ui/native_file_drops.hpp"
#include "ui/tcl/tcl_error.hpp"

namespace vitrell::ui {

namespace {

[[nodiscard]] bool load_tkdnd(tcl::Interpreter& interp) {
    try {
        interp.call({"package", "require", "tkdnd"});
        return true;
    } catch (const tcl::TclError&) {
        return false;
    }
}

// Tk's own dialogs on X11 (the file and folder pickers, the message box buttons) speak the
// window's language: Tk ships the catalogue, msgcat loads it on first use. Elsewhere Tk shows the
// system's own dialogs, in the system's language, and ships no msgcat.
void speak_chinese(tcl::Interpreter& interp) {
    if (interp.call({"tk", "windowingsystem"}).text() != "x11") return;
    interp.call({"package", "require", "msgcat"});
    interp.call({"::msgcat::mclocale", "zh_cn"});
}

// Ctrl+A selects all of a field's text, as on every desktop, instead of X11's jump to the line start.
void select_all_on_ctrl_a(tcl::Interpreter& interp) {
    for (const char* keys : {"<Control-Key-a>", "<Control-Lock-Key-A>"}) {
        interp.call({"event", "delete", "<<LineStart>>", keys});
        interp.call({"event", "add", "<<SelectAll>>", keys});
    }
}

}  // namespace

RootWindow create_root() {
    RootWindow root;
    root.interp = tcl::Interpreter::create_with_tk();
    speak_chinese(*root.interp);
    select_all_on_ctrl_a(*root.interp);
    if (load_tkdnd(*root.interp) || install_native_file_drops(*root.interp)) root.dnd_files = DND_FILES_TYPE;
    return root;
}

}  // namespace vitrell::ui
