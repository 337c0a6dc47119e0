/*
 * Shows a scrolling log the user cannot edit, in a Tk text widget where a line can have a colour
 * and can open a file on a double click. log() stores the file's path in openable_ and tags the
 * line with that entry's index; a double click sends the pointer position to open_line_at(), which
 * reads the tag back and opens the file. Entries are only appended here, so an index keeps its
 * meaning. The widget is disabled except while text is inserted, since Tk ignores inserts into a
 * disabled one.
 */
#include "ui/log_panel.hpp"

#include <exception>
#include <optional>
#include <system_error>

#include "platform/utf8_path.hpp"
#include "text/white_space.hpp"
#include "text/whole_number.hpp"
#include "ui/desktop_open.hpp"
#include "ui/dialogs.hpp"
#include "ui/look_colours.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

constexpr std::string_view READY_LOG_LINE = "软件已就绪。";

// Every openable line carries the tag OPENABLE_TAG for its looks and bindings, and its own
// "opens_N" tag that says which file it opens.
constexpr std::string_view OPENABLE_TAG = "openable";
constexpr std::string_view OPENS_TAG_PREFIX = "opens_";

// The constructor gives these tags their colours and log() attaches them. A plain line has no tag,
// and log() leaves the empty name out.
[[nodiscard]] std::string_view look_tag(LineLook look) {
    switch (look) {
        case LineLook::note: return "note";
        case LineLook::failed: return "failed";
        case LineLook::plain: break;
    }
    return {};
}

}  // namespace

LogPanel::LogPanel(tcl::Interpreter& interp, const std::string& panel)
    : interp_(interp), text_(child_path(panel, "text")), commands_(interp) {
    set_column_weight(interp_, panel, 0, 1);
    set_row_weight(interp_, panel, 0, 1);

    const std::string scrollbar = child_path(panel, "scroll");
    interp_.call({"text", text_, "-height", 8, "-wrap", "word", "-yscrollcommand",
                  tcl::TclObj::list({scrollbar, "set"})});
    grid(interp_, text_, {0, 0, 1, "nsew", {8, 0}, 8});

    interp_.call({"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command",
                  tcl::TclObj::list({text_, "yview"})});
    grid(interp_, scrollbar, {0, 1, 1, "ns", {0, 8}, 8});

    interp_.call({text_, "tag", "configure", look_tag(LineLook::failed), "-foreground", FAILED_FOREGROUND});
    interp_.call({text_, "tag", "configure", look_tag(LineLook::note), "-foreground", NOTE_FOREGROUND});
    const std::string open_line = commands_.add("open_log_line", [this](const std::vector<std::string>& at) {
        // Tk puts the pointer's position in place of %x and %y, so two words are expected; a call
        // with another number does nothing.
        if (at.size() == 2) open_line_at(at[0], at[1]);
        return std::string();
    });
    interp_.call({text_, "tag", "bind", OPENABLE_TAG, "<Double-Button-1>", open_line + " %x %y"});
    interp_.call({text_, "tag", "bind", OPENABLE_TAG, "<Enter>", tcl::TclObj::list({text_, "configure", "-cursor", "hand2"})});
    interp_.call({text_, "tag", "bind", OPENABLE_TAG, "<Leave>", tcl::TclObj::list({text_, "configure", "-cursor", "xterm"})});

    // Has to come before the widget is disabled, or the line would not appear.
    interp_.call({text_, "insert", "end", std::string(READY_LOG_LINE) + "\n"});
    interp_.call({text_, "configure", "-state", "disabled"});
}

void LogPanel::log(std::string_view message, LineLook look, const std::filesystem::path& opens) {
    std::string line(text::trim_trailing_white_space(message));
    // Trailing white space went first, so a message that brings its own newline leaves no blank
    // line.
    line += '\n';
    std::vector<tcl::TclObj> tags;
    if (look != LineLook::plain) tags.emplace_back(look_tag(look));
    if (!opens.empty()) {
        tags.emplace_back(OPENABLE_TAG);
        // The size before push_back is the index the path is about to get: the first openable line
        // is "opens_0".
        tags.emplace_back(std::string(OPENS_TAG_PREFIX) + std::to_string(openable_.size()));
        openable_.push_back(opens);
    }
    interp_.call({text_, "configure", "-state", "normal"});
    // The tag list is passed even when empty: without one, Tk would give the new text the tags
    // shared by the characters on both sides of it.
    interp_.call({text_, "insert", "end", line, tcl::TclObj::list(tags)});
    interp_.call({text_, "see", "end"});
    interp_.call({text_, "configure", "-state", "disabled"});
}

void LogPanel::open_line_at(const std::string& x, const std::string& y) {
    const std::string index = "@" + x + "," + y;
    for (const tcl::TclObj& tag : interp_.call({text_, "tag", "names", index}).elements()) {
        const std::string name = tag.text();
        // The line's other tags, its look and OPENABLE_TAG, do not start with "opens_" and are
        // passed over.
        if (!name.starts_with(OPENS_TAG_PREFIX)) continue;
        const std::optional<long long> number = text::read_decimal_integer(std::string_view(name).substr(OPENS_TAG_PREFIX.size()));
        // "opens_12" gives 12, which is used only if openable_ has an entry at that index.
        if (!number || *number < 0 || static_cast<size_t>(*number) >= openable_.size()) return;
        const std::filesystem::path& file = openable_[static_cast<size_t>(*number)];
        std::error_code error_code;
        // With an error_code a failed check gives false instead of throwing, so it is reported
        // like a missing file.
        if (!std::filesystem::exists(file, error_code)) {
            // Moved or deleted since the run: the desktop's opener would fail out of sight.
            show_error(interp_, "打开文件失败：文件已不存在：" + path_to_utf8(file));
            return;
        }
        try {
            open_with_desktop(file);
        } catch (const std::exception& error) {
            // The failure is shown here in a dialog, so it does not travel back into the Tcl
            // binding that made the call.
            show_error(interp_, "打开文件失败：" + std::string(error.what()));
        }
        return;
    }
}

// Replaces the eight lines asked for at the start; the text's grid row has weight 1 and can still
// stretch.
void LogPanel::ask_for_lines(int lines) { interp_.call({text_, "configure", "-height", lines}); }

}  // namespace vitrell::ui
