// Drops from the desktop's file manager, and showing the output folder in it.

#include <exception>

#include "text/white_space.hpp"
#include "engine/utf8_path.hpp"
#include "ui/dialogs.hpp"
#include "ui/drop_paths.hpp"
#include "ui/folder_opener.hpp"
#include "engine/output_folder.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

namespace {
constexpr const char* DROP_HANDLED = "break";
}  // namespace

void TransparentBatchApp::_register_drop_target(const std::string& widget, DropHandler handler) {
    if (!root_.has_dnd || !root_.dnd_files) return;
    try {
        interp_.call({"tkdnd::drop_target", "register", widget, *root_.dnd_files});
    } catch (const tcl::TclError&) {
        return;  // this target takes no drops
    }
    try {
        const std::string on_drop = _command("on_drop", [this, handler](const std::vector<std::string>& args) {
            return (this->*handler)(args.empty() ? std::string() : args.front());
        });
        // tkdnd puts the drop data, quoted as one word, in place of %D.
        interp_.call({"bind", widget, "<<Drop>>", tcl::TclObj::list({on_drop, "%D"}).text()});
    } catch (const tcl::TclError&) {
        // Registered but deaf: drops there do nothing.
    }
}

void TransparentBatchApp::_bind_root_dnd() {
    if (!root_.has_dnd || !root_.dnd_files) {
        log(NO_DND_LOG_LINE);
        return;
    }
    try {
        interp_.call({"tkdnd::drop_target", "register", root_.path, *root_.dnd_files});
    } catch (const tcl::TclError&) {
        // Drops elsewhere in the window were never acted on anyway.
    }
}

std::vector<std::string> TransparentBatchApp::_parse_drop_paths(std::string_view data) const {
    return parse_drop_paths(data);
}

std::string TransparentBatchApp::_on_drop_to_file_area(std::string_view data) {
    std::vector<std::string> items = _parse_drop_paths(data);
    for (std::string& item : items) item = dropped_path(item);
    _add_paths(items, true);
    return DROP_HANDLED;
}

std::string TransparentBatchApp::_on_drop_to_output_area(std::string_view data) {
    const std::vector<std::string> items = _parse_drop_paths(data);
    if (items.empty()) return DROP_HANDLED;
    const std::string folder = dropped_output_folder(dropped_path(items.front()));
    user_set_output_ = true;
    output_dir_var_->set(folder);
    log("输出目录已通过拖入设置为：" + folder);
    return DROP_HANDLED;
}

void TransparentBatchApp::open_output_dir() {
    const std::string folder_text(text::trim_white_space(output_dir_var_->get()));
    if (folder_text.empty()) {
        show_info(interp_, "当前还没有可打开的输出目录。");
        return;
    }
    try {
        const std::filesystem::path folder = path_from_utf8(folder_text);
        create_output_folder(folder);
        open_in_file_manager(folder);
    } catch (const std::exception& error) {
        show_error(interp_, "打开输出目录失败：" + std::string(error.what()));
    }
}

}  // namespace vitrell::ui
