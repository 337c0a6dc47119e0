#pragma once
// Opens the preview from the job list: a button that previews the selected row and a double
// click on a row. At most one preview window is open; opening again shows the new row in it.

#include <optional>
#include <string>

#include "ui/button_slot.hpp"
#include "ui/preview_window.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/timer.hpp"

namespace vitrell::ui {

inline constexpr std::string_view PREVIEW_BUTTON_TEXT = "预览";

class PreviewLauncher {
public:
    // Puts its button in `button_slot` and binds double clicks on `listbox`.
    PreviewLauncher(tcl::Interpreter& interp, PreviewLinks links, const std::string& listbox,
                    const ButtonSlot& button_slot);

    // The first selected row, else the active one.
    void preview_selected();
    void preview_row(size_t row);

private:
    tcl::Interpreter& interp_;
    PreviewLinks links_;
    std::string listbox_;
    tcl::Command open_selected_;
    tcl::Command open_clicked_;
    tcl::IdleCallback closing_;
    std::optional<PreviewWindow> window_;  // last: closed before the commands that open it
};

}  // namespace vitrell::ui
