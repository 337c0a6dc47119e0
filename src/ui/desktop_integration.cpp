/*
 * Connects file drops and the open-folder button to the job list panel. Construction makes the
 * button first, then registers the drop targets if the root window offers a file drop type. A drop
 * event passes its raw data through a Tcl command to one of two member handlers, which turn it
 * into paths and hand those to the panel. The button works the other way, reading the panel's
 * current output folder when clicked.
 */
#include "ui/desktop_integration.hpp"

#include <exception>
#include <filesystem>
#include <vector>

#include "platform/output_folder.hpp"
#include "platform/utf8_path.hpp"
#include "text/white_space.hpp"
#include "ui/desktop_open.hpp"
#include "ui/dialogs.hpp"
#include "ui/drop_paths.hpp"
#include "ui/tcl/tcl_error.hpp"

namespace vitrell::ui {

namespace {

constexpr std::string_view NO_DND_LOG_LINE = "未检测到 tkdnd：拖入功能不可用，但按钮导入可正常使用。";
// The drop layer's answer for a drop the window took.
constexpr const char* DROP_HANDLED = "break";

}  // namespace

DesktopIntegration::DesktopIntegration(const RootWindow& root, const ButtonSlot& open_folder_slot,
                                       JobListPanel& jobs, LogPanel& log)
    : interp_(*root.interp), dnd_files_(root.dnd_files), jobs_(jobs), commands_(interp_) {
    const std::string open = open_folder_slot.button_path("open_output");
    interp_.call({"ttk::button", open, "-text", "打开输出目录", "-command",
                  commands_.add("open_output_dir", [this] { open_output_folder(); })});
    open_folder_slot.place(open);

    // The button is already in place here, so it works without drop support. Past this return
    // dnd_files_ holds a value, which take_drops() relies on when it dereferences it.
    if (!dnd_files_) {
        log.log(NO_DND_LOG_LINE);
        return;
    }
    take_drops(jobs_.list_widget(), &DesktopIntegration::drop_on_list);
    // The whole panel takes drops, not only the field.
    take_drops(jobs_.output_panel(), &DesktopIntegration::drop_on_output_panel);
    try {
        interp_.call({"tkdnd::drop_target", "register", root.path, *dnd_files_});
    } catch (const tcl::TclError&) {
        // Drops elsewhere in the window were never acted on anyway.
    }
}

// The handler comes in as a member pointer, so both targets share the registration and binding
// steps and differ only in what they do with the data.
void DesktopIntegration::take_drops(const std::string& widget,
                                    void (DesktopIntegration::*on_drop)(std::string_view data)) {
    try {
        interp_.call({"tkdnd::drop_target", "register", widget, *dnd_files_});
    } catch (const tcl::TclError&) {
        return;  // this target takes no drops
    }
    try {
        const std::string command = commands_.add("on_drop", [this, on_drop](const std::vector<std::string>& args) {
            (this->*on_drop)(args.empty() ? std::string_view() : std::string_view(args.front()));
            return std::string(DROP_HANDLED);
        });
        // The drop layer puts the drop data, quoted as one word, in place of %D.
        interp_.call({"bind", widget, "<<Drop>>", tcl::TclObj::list({command, "%D"}).text()});
    } catch (const tcl::TclError&) {
        // Registered but deaf: drops there do nothing.
    }
}

void DesktopIntegration::drop_on_list(std::string_view data) {
    std::vector<std::string> items = parse_drop_paths(data);
    // Each item is resolved on its own, so one misdecoded name does not affect the others. A path
    // found under neither spelling stays in the list unchanged.
    for (std::string& item : items) item = dropped_path(item);
    jobs_.replace_with(items);
}

void DesktopIntegration::drop_on_output_panel(std::string_view data) {
    const std::vector<std::string> items = parse_drop_paths(data);
    // Only the first item counts from here on: dropping /out/a.png together with /tmp/b.png
    // selects /out when a.png is an existing file.
    if (items.empty()) return;
    jobs_.use_dropped_output_folder(dropped_output_folder(dropped_path(items.front())));
}

void DesktopIntegration::open_output_folder() {
    const std::string folder_text(text::trim_white_space(jobs_.output_folder()));
    if (folder_text.empty()) {
        show_info(interp_, "当前还没有可打开的输出目录。");
        return;
    }
    try {
        const std::filesystem::path folder = path_from_utf8(folder_text);
        // Comes before opening, so a folder that is named in the field but not yet on disk can
        // still be shown. A failure in either step ends up in the same error box.
        create_output_folder(folder);
        open_with_desktop(folder);
    } catch (const std::exception& error) {
        show_error(interp_, "打开输出目录失败：" + std::string(error.what()));
    }
}

}  // namespace vitrell::ui
