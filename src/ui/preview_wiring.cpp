// Where the preview meets the main window: its button beside the job-list buttons, and the links
// to the option variables, the job list and the engine.

#include "ui/tk_grid.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

void TransparentBatchApp::_wire_preview() {
    const std::string panel = child_path(child_path(root_.path, "main"), "import");
    const std::string button = child_path(panel, "preview");
    preview_.emplace(interp_,
                     PreviewLinks{*mode_var_, *threshold_var_, *custom_color_var_, [this] { return file_paths_; },
                                  *processor_},
                     file_listbox_, button);
    grid(interp_, button, {0, 4, 1, "", 6, 8});
    // Keyboard focus visits the button right after the other list buttons.
    interp_.call({"raise", button, child_path(panel, "clear_files")});
}

}  // namespace vitrell::ui
