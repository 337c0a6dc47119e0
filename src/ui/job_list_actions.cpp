// The job list as the user edits it through the import buttons and the output-folder button.
// The rules themselves (gathering, merging, the derived folder) live in the batch library, which
// the command line shares.

#include <algorithm>

#include "batch/job_list.hpp"
#include "ui/dialogs.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

void TransparentBatchApp::add_files() {
    // A list of patterns: a single "*.png;*.jpg" word would match nothing outside Windows.
    const std::vector<std::string> chosen = ask_open_files(
        interp_, "选择图片文件",
        {{"图片文件", {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.webp", "*.tif", "*.tiff"}},
         {"全部文件", {"*.*"}}});
    if (chosen.empty()) return;
    _add_paths(chosen, false);
}

void TransparentBatchApp::add_folder() {
    const std::optional<std::string> folder = ask_directory(interp_, "选择图片文件夹");
    if (!folder) return;
    _add_paths(std::span<const std::string>(&*folder, 1), false);
}

void TransparentBatchApp::remove_selected() {
    std::vector<long long> rows;
    for (const tcl::TclObj& index : interp_.call({file_listbox_, "curselection"}).elements()) {
        rows.push_back(std::stoll(index.text()));
    }
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (long long row : rows) {
        if (row >= 0 && static_cast<size_t>(row) < file_paths_.size()) {
            file_paths_.erase(file_paths_.begin() + row);
        }
    }
    _refresh_file_list();
    _auto_update_output_dir();
}

void TransparentBatchApp::clear_files() {
    file_paths_.clear();
    _refresh_file_list();
    if (!user_set_output_) output_dir_var_->set("");
    log("已清空待处理列表。");
}

void TransparentBatchApp::choose_output_dir() {
    const std::optional<std::string> folder = ask_directory(interp_, "选择输出目录");
    if (!folder) return;
    user_set_output_ = true;
    output_dir_var_->set(*folder);
    log("输出目录已手动设置为：" + *folder);
}

// Typing or pasting a folder fixes it like the folder dialog does, without a log line per key.
void TransparentBatchApp::_on_output_dir_edited() { user_set_output_ = true; }

void TransparentBatchApp::_add_paths(std::span<const std::string> paths, bool replace) {
    batch::JobListChange change = batch::add_paths(file_paths_, paths, replace);
    if (change.changed) file_paths_ = std::move(change.files);
    for (const std::string& line : change.log_lines) log(line);
    if (!change.changed) return;
    _refresh_file_list();
    _auto_update_output_dir();
}

void TransparentBatchApp::_refresh_file_list() {
    interp_.call({file_listbox_, "delete", 0, "end"});
    std::vector<tcl::TclObj> insert = {file_listbox_, "insert", "end"};
    insert.reserve(insert.size() + file_paths_.size());
    for (const std::string& file : file_paths_) insert.emplace_back(file);
    interp_.call(insert);
}

void TransparentBatchApp::_auto_update_output_dir() {
    if (user_set_output_) return;
    output_dir_var_->set(batch::derived_output_dir(file_paths_));
}

}  // namespace vitrell::ui
