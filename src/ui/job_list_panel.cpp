/*
 * Builds the import row, the file listbox and the output-folder field out of Tk widgets, and keeps
 * the list of source files in step with them. The import buttons and drops onto the list end in
 * merge(), remove_selected() or clear(), which change files_ and then redraw. Since a filter may
 * hide rows, a listbox row is not a position in files_: show_files() rebuilds shown_rows_, which
 * maps one to the other, together with shown_files_. show_review_filter() may untick the filter,
 * so it runs before show_files(). The output folder is derived from the list until output_fixed_
 * is set, which nothing here undoes.
 */
#include "ui/job_list_panel.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "batch/edits_file.hpp"
#include "batch/job_list.hpp"
#include "engine/codecs/format_table.hpp"
#include "platform/utf8_path.hpp"
#include "text/white_space.hpp"
#include "ui/dialogs.hpp"
#include "ui/look_colours.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

// The open dialog lists the formats most images come in first.
constexpr std::array<ImageFormat, 5> OPEN_DIALOG_FORMAT_ORDER = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp,
                                                                 ImageFormat::webp, ImageFormat::tiff};

// "*.png", "*.jpg", ...: the extensions of every format the program reads.
std::vector<std::string> image_file_patterns() {
    // The order of OPEN_DIALOG_FORMAT_ORDER is kept, and a format with several extensions gives
    // one pattern for each.
    std::vector<std::string> patterns;
    for (const ImageFormat format : OPEN_DIALOG_FORMAT_ORDER) {
        for (const std::string_view extension : format_row(format).extensions) {
            patterns.push_back("*" + std::string(extension));
        }
    }
    return patterns;
}

// The import row: the list buttons from the first column, the place kept for another part's button,
// the list's filter, then the note, which takes the spare width and so stays at the right end.
constexpr int EXTRA_BUTTON_COLUMN = 4;
constexpr int REVIEW_FILTER_COLUMN = 5;
// Also the number of columns before the note: build_import() gives columns 0 to 5 no weight and
// this one weight 1.
constexpr int NOTE_COLUMN = 6;
// The rows of failed files and of those marked for review, when marked.
constexpr const char* FAILED_ROW_BACKGROUND = "#fde7e7";
constexpr const char* REVIEW_ROW_BACKGROUND = "#fff3d6";
// Used both to create the button and to name its widget in extra_button_slot(), so the two paths
// cannot drift apart.
constexpr std::string_view LAST_LIST_BUTTON = "clear_files";

}  // namespace

// The widgets are built in the body, once the Tcl variables and the command set exist, because
// they are given the names of both. The commands capture `this`, so the panel must stay at one
// address while they can run.
JobListPanel::JobListPanel(tcl::Interpreter& interp, const JobListPanels& panels, LogPanel& log,
                           std::string_view import_note, DialogFolders dialog_folders)
    : interp_(interp), log_(log), only_review_var_(interp, "only_review_var", 0),
      output_var_(interp, "output_dir_var", ""),
      dialog_folders_(std::move(dialog_folders)), commands_(interp) {
    build_import(panels.import, import_note);
    build_list(panels.files);
    build_output(panels.output);
}

void JobListPanel::build_import(const std::string& panel, std::string_view import_note) {
    import_panel_ = panel;
    for (int column = 0; column < NOTE_COLUMN; ++column) set_column_weight(interp_, panel, column, 0);
    set_column_weight(interp_, panel, NOTE_COLUMN, 1);

    // `name` serves twice: as the last part of the widget's path and as the name its command is
    // registered under.
    struct ToolButton {
        std::string_view name;
        std::string_view text;
        void (JobListPanel::*action)();
    };
    static constexpr ToolButton buttons[] = {
        {"add_files", "添加文件", &JobListPanel::add_files},
        {"add_folder", "添加文件夹", &JobListPanel::add_folder},
        {"remove_selected", "移除选中", &JobListPanel::remove_selected},
        {LAST_LIST_BUTTON, "清空列表", &JobListPanel::clear},
    };
    // Four buttons take columns 0 to 3, so the kept place is column 4. A fifth button without a
    // new EXTRA_BUTTON_COLUMN stops the build instead of sharing a cell.
    static_assert(std::size(buttons) == EXTRA_BUTTON_COLUMN, "the extra button follows the list buttons");
    int column = 0;
    for (const ToolButton& button : buttons) {
        const std::string path = child_path(panel, button.name);
        const std::string command = commands_.add(button.name, [this, action = button.action] { (this->*action)(); });
        interp_.call({"ttk::button", path, "-text", button.text, "-command", command});
        grid(interp_, path, {0, column++, 1, "", 6, 8});
    }

    // Gridded only while some row is marked for review: before a run it would filter nothing.
    review_filter_ = child_path(panel, "only_review");
    // With no -onvalue or -offvalue the check box writes 1 and 0, which is why the filter is
    // tested against "1". Its command runs when the user toggles it, not when the program sets the
    // variable.
    interp_.call({"ttk::checkbutton", review_filter_, "-text", "只看需检查", "-variable", only_review_var_.name(),
                  "-command", commands_.add("only_review", [this] { show_files(); })});

    const std::string note = child_path(panel, "magick_status");
    interp_.call({"ttk::label", note, "-text", import_note});
    grid(interp_, note, {0, NOTE_COLUMN, 1, "e", 6, 0});
}

ButtonSlot JobListPanel::extra_button_slot() const {
    return ButtonSlot(interp_, import_panel_, {0, EXTRA_BUTTON_COLUMN, 1, "", 6, 8},
                      child_path(import_panel_, LAST_LIST_BUTTON));
}

// The slot takes the same row and columns as the hint: the hint is held to the left edge and the
// slot to the right.
ButtonSlot JobListPanel::output_choice_slot() const {
    return ButtonSlot(interp_, output_panel_, {1, 0, 2, "e", 8, {0, 8}}, child_path(output_panel_, "choose"));
}

void JobListPanel::build_list(const std::string& panel) {
    set_column_weight(interp_, panel, 0, 1);
    set_row_weight(interp_, panel, 0, 1);

    list_ = child_path(panel, "list");
    const std::string scrollbar = child_path(panel, "scroll");
    // The listbox and the scrollbar name each other. The scrollbar's path is only stored here, so
    // that widget may be created afterwards.
    interp_.call({"listbox", list_, "-selectmode", "extended", "-activestyle", "none",
                  "-yscrollcommand", tcl::TclObj::list({scrollbar, "set"})});
    grid(interp_, list_, {0, 0, 1, "nsew", {8, 0}, 8});

    interp_.call({"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command",
                  tcl::TclObj::list({list_, "yview"})});
    grid(interp_, scrollbar, {0, 1, 1, "ns", {0, 8}, 8});

    const std::string hint = child_path(panel, "hint");
    interp_.call({"ttk::label", hint, "-text",
                  "可拖入图片文件或整个文件夹；支持 PNG / JPG / TIFF / WEBP / BMP"});
    grid(interp_, hint, {1, 0, 2, "w", 8, {0, 8}});

    // The count shares the hint's row, at its right end, so nothing else moves.
    count_ = child_path(panel, "count");
    interp_.call({"ttk::label", count_});
    grid(interp_, count_, {1, 0, 2, "e", 8, {0, 8}});
    // The list starts empty, so the label reads "共 0 个文件" until files are added.
    show_count();

    // The Delete key does what "移除选中" does.
    const std::string remove_by_key = commands_.add("remove_selected_key", [this] { remove_selected(); });
    // The leading "+" adds the script to whatever is bound to this key on the list instead of
    // replacing it.
    interp_.call({"bind", list_, "<Key-Delete>", "+" + remove_by_key});
}

void JobListPanel::build_output(const std::string& panel) {
    output_panel_ = panel;
    set_column_weight(interp_, panel, 0, 1);

    // Key validation runs for what the user types, pastes or deletes in the field, and not when the
    // program writes the variable, which tells the user's edits from the derived folder. Such an
    // edit fixes the folder like the folder dialog does, without a log line per key.
    const std::string entry = child_path(panel, "dir");
    const std::string on_edit = commands_.add("output_dir_edited", [this](const std::vector<std::string>&) {
        // From here on follow_files() leaves the field alone. The answer "1" accepts the edit; a
        // false one would make Tk refuse it.
        output_fixed_ = true;
        return std::string("1");
    });
    interp_.call({"ttk::entry", entry, "-textvariable", output_var_.name(), "-validate", "key",
                  "-validatecommand", on_edit});
    grid(interp_, entry, {0, 0, 1, "ew", 8, 8});

    const std::string choose = child_path(panel, "choose");
    interp_.call({"ttk::button", choose, "-text", "选择目录", "-command",
                  commands_.add("choose_output_dir", [this] { choose_output_folder(); })});
    grid(interp_, choose, {0, 1, 1, "", {0, 8}, 8});

    const std::string hint = child_path(panel, "hint");
    interp_.call({"ttk::label", hint, "-text",
                  "默认跟随首个导入路径自动生成；你手动选目录后，本次运行将锁定为手动路径。"});
    grid(interp_, hint, {1, 0, 2, "w", 8, {0, 8}});
}

void JobListPanel::add_files() {
    // A list of patterns: a single "*.png;*.jpg" word would match nothing outside Windows.
    const std::vector<std::string> chosen = ask_open_files(
        interp_, "选择图片文件", {{"图片文件", image_file_patterns()}, {"全部文件", {"*.*"}}}, dialog_folders_.input);
    // With nothing picked, the remembered folder stays as it was.
    if (chosen.empty()) return;
    // The dialog gives files, so the next one starts in the parent of the first: /a/b/c.png gives
    // /a/b.
    dialog_folders_.input = path_to_utf8(path_from_utf8(chosen.front()).parent_path());
    merge(chosen, false);
}

void JobListPanel::add_folder() {
    const std::optional<std::string> folder = ask_directory(interp_, "选择图片文件夹", dialog_folders_.input);
    if (!folder) return;
    dialog_folders_.input = *folder;
    // merge() takes a span, so the single folder is passed as a span of length 1 over the
    // optional's own string.
    merge(std::span<const std::string>(&*folder, 1), false);
}

// Turns the selected listbox rows into positions in files_ through shown_rows_ and erases those
// entries from the list.
void JobListPanel::remove_selected() {
    std::vector<long long> rows;
    for (const tcl::TclObj& index : interp_.call({list_, "curselection"}).elements()) {
        rows.push_back(std::stoll(index.text()));
    }
    if (rows.empty()) return;
    // Highest row first, so that an erase never moves a file still to be erased. With shown_rows_
    // {2, 5, 7} and rows 0 and 2 selected, position 7 goes before position 2; the other way round,
    // position 7 would by then hold the file that was at 8.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (long long row : rows) {
        // shown_rows_ is left as it was during the loop, so each row is looked up in the list as
        // displayed; show_files() rebuilds it afterwards.
        if (row >= 0 && static_cast<size_t>(row) < shown_rows_.size()) {
            files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(shown_rows_[static_cast<size_t>(row)]));
        }
    }
    // If the last file marked for review has gone, this unticks the filter. Drawing the rows first
    // would leave an empty list on screen although files remain.
    show_review_filter();
    show_files();
    follow_files();
}

// Rows index shown_files_, not files_, so the answer fits what is on screen even while the filter
// hides files. No selection gives an empty vector.
std::vector<batch::SourceFile> JobListPanel::selected_files() const {
    std::vector<size_t> rows;
    for (const tcl::TclObj& index : interp_.call({list_, "curselection"}).elements()) {
        const long long row = std::stoll(index.text());
        if (row >= 0 && static_cast<size_t>(row) < shown_files_.size()) rows.push_back(static_cast<size_t>(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<batch::SourceFile> selected;
    for (const size_t row : rows) selected.push_back(shown_files_[row]);
    return selected;
}

// With no files left there is none to review, so the filter is hidden and unticked before the
// empty list is drawn. A folder the user fixed stays in the field.
void JobListPanel::clear() {
    files_.clear();
    show_review_filter();
    show_files();
    follow_files();
    log_.log("已清空待处理列表。");
}

void JobListPanel::choose_output_folder() {
    const std::optional<std::string> folder = ask_directory(interp_, "选择输出目录", dialog_folders_.output);
    if (!folder) return;
    dialog_folders_.output = *folder;
    fix_output_folder(*folder, "输出目录已手动设置为：");
}

// Unlike the folder dialog, a drop leaves the dialog's remembered starting folder unchanged.
void JobListPanel::use_dropped_output_folder(const std::string& folder) {
    fix_output_folder(folder, "输出目录已通过拖入设置为：");
}

// The shared end of choosing and dropping a folder. Writing the variable does not trigger key
// validation, so the flag that stops follow_files() from replacing the folder has to be set here.
void JobListPanel::fix_output_folder(const std::string& folder, std::string_view log_prefix) {
    output_fixed_ = true;
    output_var_.set(folder);
    log_.log(std::string(log_prefix) + folder);
}

void JobListPanel::replace_with(std::span<const std::string> path_texts) { merge(path_texts, true); }

// Adds to the list or, with `replace`, puts a new one in its place. The order of steps matters:
// added files are found against the old list, files_ is replaced, the derived folder is refreshed,
// kept settings are read from that folder, and the rows are drawn last because their text shows
// whether a file has settings.
void JobListPanel::merge(std::span<const std::string> path_texts, bool replace) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(path_texts.size());
    for (const std::string& text : path_texts) paths.push_back(path_from_utf8(text));
    // A folder the user chose is where the run will write: its own outputs there are no sources.
    const std::filesystem::path output_folder =
        output_fixed_ ? path_from_utf8(text::trim_white_space(output_var_.get())) : std::filesystem::path();
    batch::JobListChange change = batch::add_paths(files_, paths, replace, output_folder);
    // Logged before the early return, so the messages appear even when the list stays as it was.
    for (const std::string& line : change.log_lines) log_.log(line);
    if (!change.changed) return;
    std::vector<batch::SourceFile> added;
    for (const batch::SourceFile& file : change.files) {
        // files_ still holds the old list here. With a, b before and b, c now, only c counts as
        // added, so b keeps its present settings instead of getting the saved ones.
        if (std::ranges::find(files_, file.path, &batch::SourceFile::path) == files_.end()) added.push_back(file);
    }
    files_ = std::move(change.files);
    follow_files();
    take_kept_settings(added);
    show_review_filter();
    show_files();
}

// Looks in the folder the field names now, whether fixed or derived. Only files new to the list
// are matched, by path, so edits made to files already listed are not overwritten.
void JobListPanel::take_kept_settings(std::span<const batch::SourceFile> added) {
    const std::string folder(text::trim_white_space(output_var_.get()));
    if (added.empty() || folder.empty()) return;
    const std::filesystem::path kept_file = path_from_utf8(folder) / batch::EDITS_FILE_NAME;
    std::error_code error;
    // With an error_code a failed check gives false instead of throwing, so it ends here quietly,
    // like a missing file.
    if (!std::filesystem::is_regular_file(kept_file, error)) return;
    const std::variant<batch::FileEditsMap, batch::EditsFileError> read = batch::read_edits_file(kept_file);
    if (const auto* failure = std::get_if<batch::EditsFileError>(&read)) {
        log_.log(failure->message, LineLook::note);
        return;
    }
    const batch::FileEditsMap& kept = std::get<batch::FileEditsMap>(read);
    size_t taken = 0;
    for (const batch::SourceFile& file : added) {
        const auto found = kept.find(file.path);
        // Entries without edits are skipped, so own_settings_ gets no empty values and row_text()
        // can take the presence of a key as the reason for a mark.
        if (found == kept.end() || found->second.empty()) continue;
        own_settings_.insert_or_assign(file.path, found->second);
        ++taken;
    }
    if (taken > 0) {
        log_.log("已从 " + path_to_utf8(kept_file) + " 读回 " + std::to_string(taken) + " 个文件的单独设置。");
    }
}

// Redraws the whole list from files_. Deleting the rows drops the selection and the colours, so
// changes that keep the same rows go through set_own_settings() or show_marks() instead.
void JobListPanel::show_files() {
    // Settings of a file that left the list would otherwise come back with it, unasked.
    std::erase_if(own_settings_, [this](const auto& entry) {
        return std::ranges::none_of(files_, [&](const batch::SourceFile& file) { return file.path == entry.first; });
    });
    const bool only_review = only_review_var_.get() == "1";
    // Both vectors grow together, so index r in either is listbox row r. With five files of which
    // positions 1 and 4 are marked for review, the ticked filter gives shown_rows_ {1, 4}.
    shown_rows_.clear();
    shown_files_.clear();
    for (size_t position = 0; position < files_.size(); ++position) {
        if (only_review && !needs_review_.contains(files_[position].path.native())) continue;
        shown_rows_.push_back(position);
        shown_files_.push_back(files_[position]);
    }
    show_count();
    interp_.call({list_, "delete", 0, "end"});
    std::vector<tcl::TclObj> insert = {list_, "insert", "end"};
    insert.reserve(insert.size() + shown_files_.size());
    for (const batch::SourceFile& file : shown_files_) insert.emplace_back(row_text(file));
    // One call inserts all the rows; with none to show it carries no elements and inserts nothing.
    interp_.call(insert);
    show_marks(/*unmark_others=*/false);  // the rows were just inserted, unmarked
}

// Rows are marked in place, so the selection and the scrolled-to place stay.
void JobListPanel::mark_outcomes(std::span<const std::filesystem::path> failed,
                                 std::span<const std::filesystem::path> needs_review) {
    // Read before the sets are emptied: rows coloured by an earlier outcome must lose their
    // colours even when no new mark replaces them.
    const bool had_marks = !failed_.empty() || !needs_review_.empty();
    failed_.clear();
    needs_review_.clear();
    // The native strings are compared exactly, so a path is found only when spelled as it is in
    // files_.
    for (const std::filesystem::path& file : failed) failed_.insert(file.native());
    for (const std::filesystem::path& file : needs_review) needs_review_.insert(file.native());
    // Read before show_review_filter(), which may untick the filter: the rows on screen are still
    // the filtered ones then and have to be rebuilt.
    const bool was_filtered = only_review_var_.get() == "1";
    show_review_filter();
    // A filtered list shows other rows now; an unfiltered one keeps its rows and changes their marks.
    if (was_filtered) {
        show_files();
        return;
    }
    show_marks(had_marks);
}

// May change the filter variable without redrawing. Setting it does not run the check box's
// command, so the callers redraw the list themselves.
void JobListPanel::show_review_filter() {
    const bool any = std::ranges::any_of(
        files_, [this](const batch::SourceFile& file) { return needs_review_.contains(file.path.native()); });
    if (any) {
        grid(interp_, review_filter_, {0, REVIEW_FILTER_COLUMN, 1, "", 6, 8});
        return;
    }
    // Forgetting a widget that is not gridded does nothing, so this can be repeated freely.
    interp_.call({"grid", "forget", review_filter_});
    if (only_review_var_.get() == "1") only_review_var_.set(0);
}

void JobListPanel::show_marks(bool unmark_others) {
    // With both sets empty and no old colours to take away, there is nothing to do for any row.
    if (failed_.empty() && needs_review_.empty() && !unmark_others) return;
    for (size_t row = 0; row < shown_rows_.size(); ++row) show_marks_of_row(row, unmark_others);
}

// A failed file wins over a review mark: one that is in both sets gets the failed colours. Empty
// colour strings give a row back the listbox's own colours, and are sent only when `unmark` is
// set.
void JobListPanel::show_marks_of_row(size_t row, bool unmark) {
    const auto& file = files_[shown_rows_[row]].path.native();
    const bool failed = failed_.contains(file);
    const bool review = !failed && needs_review_.contains(file);
    if (!failed && !review && !unmark) return;
    const char* foreground = failed ? FAILED_FOREGROUND : review ? NOTE_FOREGROUND : "";
    const char* background = failed ? FAILED_ROW_BACKGROUND : review ? REVIEW_ROW_BACKGROUND : "";
    interp_.call({list_, "itemconfigure", row, "-foreground", foreground, "-background", background});
}

// The mark makes the text unfit for use as a path, so the other methods go from row to file by
// index.
std::string JobListPanel::row_text(const batch::SourceFile& file) const {
    const std::string path = path_to_utf8(file.path);
    return own_settings_.contains(file.path) ? path + std::string(OWN_SETTINGS_MARK) : path;
}

// Returns a copy, so changes to it count only once they are passed to set_own_settings().
batch::FileEdits JobListPanel::own_settings_of(const std::filesystem::path& file) const {
    const auto found = own_settings_.find(file);
    return found == own_settings_.end() ? batch::FileEdits{} : found->second;
}

// The row is replaced in place: the selection, the scrolled-to place and the other rows stay.
void JobListPanel::set_own_settings(const std::filesystem::path& file, batch::FileEdits edits) {
    const auto listed = std::ranges::find(files_, file, &batch::SourceFile::path);
    if (listed == files_.end()) return;
    if (edits.empty()) {
        own_settings_.erase(file);
    } else {
        own_settings_.insert_or_assign(file, std::move(edits));
    }
    const auto position = static_cast<size_t>(listed - files_.begin());
    const auto shown = std::ranges::find(shown_rows_, position);
    // A file hidden by the filter has no row. Its settings are stored already, and the mark
    // appears when show_files() next draws it.
    if (shown == shown_rows_.end()) return;
    // With shown_rows_ {2, 5, 7}, position 5 is row 1.
    const auto row = static_cast<size_t>(shown - shown_rows_.begin());
    // Deleting the row loses its selection, so that is read first and set again on the new row.
    const bool selected = interp_.call({list_, "selection", "includes", row}).text() == "1";
    interp_.call({list_, "delete", row});
    interp_.call({list_, "insert", row, row_text(*listed)});
    if (selected) interp_.call({list_, "selection", "set", row});
    // The new row starts without colours, so there are none to take away.
    show_marks_of_row(row, false);
}

// Counts files_, not the shown rows, so ticking the filter does not change the number.
void JobListPanel::show_count() {
    interp_.call({count_, "configure", "-text", "共 " + std::to_string(files_.size()) + " 个文件"});
}

void JobListPanel::follow_files() {
    if (output_fixed_) return;
    output_var_.set(path_to_utf8(batch::derived_output_dir(files_)));
}

// Sets the height the list asks for; its grid row has weight 1 and can still stretch.
void JobListPanel::ask_for_lines(int lines) { interp_.call({list_, "configure", "-height", lines}); }

}  // namespace vitrell::ui
