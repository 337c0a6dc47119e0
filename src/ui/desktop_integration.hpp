#pragma once
// What the window does with the desktop: files dropped from the file manager onto the list or the
// output panel, and the button that shows the output folder in the file manager.

#include <optional>
#include <string>
#include <string_view>

#include "ui/button_slot.hpp"
#include "ui/job_list_panel.hpp"
#include "ui/log_panel.hpp"
#include "ui/root_window.hpp"
#include "ui/tcl/command.hpp"

namespace vitrell::ui {

class DesktopIntegration {
public:
    // Makes the job list's list and output panel take file drops when `root` can take them, and
    // logs that dropping is unavailable otherwise. Puts the button that opens the output folder
    // in `open_folder_slot`.
    DesktopIntegration(const RootWindow& root, const ButtonSlot& open_folder_slot, JobListPanel& jobs, LogPanel& log);
    DesktopIntegration(const DesktopIntegration&) = delete;
    DesktopIntegration& operator=(const DesktopIntegration&) = delete;

private:
    // Makes `widget` take file drops and hand their data to `on_drop`; a refusal leaves it without.
    void take_drops(const std::string& widget, void (DesktopIntegration::*on_drop)(std::string_view data));
    void drop_on_list(std::string_view data);
    void drop_on_output_panel(std::string_view data);
    void open_output_folder();

    tcl::Interpreter& interp_;
    const std::optional<std::string> dnd_files_;
    JobListPanel& jobs_;
    tcl::CommandSet commands_;
};

}  // namespace vitrell::ui
