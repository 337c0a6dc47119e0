#pragma once
// The job list as the user builds it: the import buttons, the list of files and the output
// folder, which follows the first file until the user fixes it. The rules themselves (gathering,
// merging, the derived folder) live in the batch library, which the command line shares.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "batch/file_edits.hpp"
#include "batch/source_file.hpp"
#include "ui/button_slot.hpp"
#include "ui/log_panel.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

// The three panels the job list fills.
struct JobListPanels {
    std::string import;  // the buttons, and a note at the right end
    std::string files;   // the list
    std::string output;  // the output-folder field and its button
};

// The folders the file and folder dialogs last picked from (UTF-8; empty: none yet). "添加文件" and
// "添加文件夹" share the input folder; "选择目录" keeps its own.
struct DialogFolders {
    std::string input;
    std::string output;
};

// After the path of a row whose file has settings of its own.
inline constexpr std::string_view OWN_SETTINGS_MARK = "  （单独设置）";

class JobListPanel {
public:
    // `import_note`: the text shown at the right end of the import buttons. `dialog_folders`: where
    // the dialogs start until the user picks from them.
    JobListPanel(tcl::Interpreter& interp, const JobListPanels& panels, LogPanel& log,
                 std::string_view import_note, DialogFolders dialog_folders);
    JobListPanel(const JobListPanel&) = delete;
    JobListPanel& operator=(const JobListPanel&) = delete;

    // Makes the image files gathered from `path_texts` (files and folders, as Tcl spells them) the
    // whole list, as a drop onto the list does; nothing changes when none is found. Logs what
    // happened.
    void replace_with(std::span<const std::string> path_texts);
    // Fixes the output folder to one dropped onto its panel, and logs it.
    void use_dropped_output_folder(const std::string& folder);

    // The listed files, in the system's own form and in list order, each with its added folder.
    [[nodiscard]] const std::vector<batch::SourceFile>& files() const { return files_; }
    // Those of them the list shows, row by row: all, or with "只看需检查" those marked for review.
    [[nodiscard]] const std::vector<batch::SourceFile>& shown_files() const { return shown_files_; }
    // The files of the selected rows, in list order.
    [[nodiscard]] std::vector<batch::SourceFile> selected_files() const;
    // The output-folder field's text, as the user left it.
    [[nodiscard]] std::string output_folder() const { return output_var_.get(); }
    [[nodiscard]] const std::string& list_widget() const { return list_; }
    [[nodiscard]] const std::string& output_panel() const { return output_panel_; }
    // The import row keeps a place after the list buttons for one button of another part that acts
    // on the list (the window's preview); the keyboard reaches it right after "清空列表".
    [[nodiscard]] ButtonSlot extra_button_slot() const;
    // The place at the right end of the output panel's hint row, for a choice about where the
    // outputs go; the keyboard reaches it after the folder button.
    [[nodiscard]] ButtonSlot output_choice_slot() const;
    // Where the dialogs start next, to be kept for the next start of the program.
    [[nodiscard]] const DialogFolders& dialog_folders() const { return dialog_folders_; }

    // The files' own settings, which the list keeps for as long as their files stay listed.
    [[nodiscard]] const batch::FileEditsMap& own_settings() const { return own_settings_; }
    // Those of one listed file; empty when it has none.
    [[nodiscard]] batch::FileEdits own_settings_of(const std::filesystem::path& file) const;
    // Gives a listed file these settings of its own (empty ones take them away) and marks its row
    // while it has any; nothing for a file not listed.
    void set_own_settings(const std::filesystem::path& file, batch::FileEdits edits);

    // On a screen too small for the usual ten lines, asks for this many.
    void ask_for_lines(int lines);

    // Marks the rows of `failed` as failed and those of `needs_review` as marked for review (files
    // as listed), in place of earlier marks, for as long as they stay listed; empty lists take every
    // mark away. "只看需检查" shows while some row is marked for review.
    void mark_outcomes(std::span<const std::filesystem::path> failed,
                       std::span<const std::filesystem::path> needs_review);

private:
    void build_import(const std::string& panel, std::string_view import_note);
    void build_list(const std::string& panel);
    void build_output(const std::string& panel);

    void add_files();
    void add_folder();
    void remove_selected();
    void clear();
    void choose_output_folder();
    // Gathers from paths that the dialogs or a drop give as Tcl's UTF-8 texts.
    void merge(std::span<const std::string> path_texts, bool replace);
    void fix_output_folder(const std::string& folder, std::string_view log_prefix);
    // The files added that an earlier run into the output folder wrote settings of their own for
    // (its edits file) get them back; a file there that cannot be used is logged and changes nothing.
    void take_kept_settings(std::span<const batch::SourceFile> added);
    void show_files();
    // The row's text: the file, and a mark when it has settings of its own.
    [[nodiscard]] std::string row_text(const batch::SourceFile& file) const;
    // Marks the rows of failed files and of those marked for review; `unmark_others` takes away
    // the marks of the rest.
    void show_marks(bool unmark_others);
    void show_marks_of_row(size_t row, bool unmark);
    // "只看需检查" shown while some listed file is marked for review, and unticked otherwise.
    void show_review_filter();
    // The derived folder of the current list, unless the user fixed the folder.
    void follow_files();
    void show_count();

    tcl::Interpreter& interp_;
    LogPanel& log_;
    std::vector<batch::SourceFile> files_;
    std::vector<batch::SourceFile> shown_files_;
    std::vector<size_t> shown_rows_;  // the position in files_ of each shown row
    std::unordered_set<std::filesystem::path::string_type> failed_;        // as listed
    std::unordered_set<std::filesystem::path::string_type> needs_review_;  // as listed
    batch::FileEditsMap own_settings_;  // of listed files only
    tcl::Variable only_review_var_;
    std::string review_filter_;
    bool output_fixed_ = false;
    tcl::Variable output_var_;
    std::string list_;
    std::string count_;
    std::string import_panel_;
    std::string output_panel_;
    DialogFolders dialog_folders_;
    tcl::CommandSet commands_;
};

}  // namespace vitrell::ui
