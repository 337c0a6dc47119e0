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

}  // namespace

RootWindow create_root() {
    RootWindow root;
    root.interp = tcl::Interpreter::create_with_tk();
    if (load_tkdnd(*root.interp) || install_native_file_drops(*root.interp)) root.dnd_files = DND_FILES_TYPE;
    return root;
}

}  // namespace vitrell::ui
