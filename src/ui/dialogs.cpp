#include "ui/dialogs.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/utf8_path.hpp"
#include "text/ascii_case.hpp"
#include "ui/app_title.hpp"

namespace vitrell::ui {

namespace {

// "*.[jJ][pP][gG]" for "*.jpg": a glob pattern that matches the name in any case.
std::string any_case_pattern(std::string_view pattern) {
    std::string any_case;
    for (const char c : pattern) {
        const char upper = text::ascii_upper(c);
        const char lower = text::ascii_lower(c);
        if (upper == lower) {
            any_case += c;
        } else {
            any_case.append({'[', lower, upper, ']'});
        }
    }
    return any_case;
}

// Tk's -filetypes value: one {label {pattern ...}} element per filter. The system dialogs of
// Windows and macOS match names in any case; Tk's own X11 dialog matches with glob, which minds
// case, so there each pattern with letters is followed by its any-case form ("IMG_0001.JPG"). The
// plain ones come first because the dialog's filter label shows the first few.
tcl::TclObj filetypes_value(tcl::Interpreter& interp, const std::vector<FileFilter>& filters) {
    const bool glob_minds_case = interp.call({"tk", "windowingsystem"}).text() == "x11";
    std::vector<tcl::TclObj> entries;
    for (const FileFilter& filter : filters) {
        std::vector<tcl::TclObj> patterns(filter.patterns.begin(), filter.patterns.end());
        if (glob_minds_case) {
            for (const std::string& pattern : filter.patterns) {
                std::string any_case = any_case_pattern(pattern);
                if (any_case != pattern) patterns.emplace_back(std::move(any_case));
            }
        }
        entries.push_back(tcl::TclObj::list({filter.label, tcl::TclObj::list(patterns)}));
    }
    return tcl::TclObj::list(entries);
}

void show_message(tcl::Interpreter& interp, std::string_view icon, std::string_view message) {
    interp.call({"tk_messageBox", "-icon", icon, "-title", APP_TITLE, "-message", message,
                 "-type", "ok"});
}

// A folder removed or replaced since it was remembered is passed over: Tk would refuse it or
// start somewhere unrelated.
void start_in(std::vector<tcl::TclObj>& words, std::string_view folder) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(path_from_utf8(folder), error)) return;
    words.emplace_back("-initialdir");
    words.emplace_back(folder);
}

}  // namespace

std::vector<std::string> ask_open_files(tcl::Interpreter& interp, std::string_view title,
                                        const std::vector<FileFilter>& filters, std::string_view start_folder) {
    std::vector<tcl::TclObj> words = {"tk_getOpenFile", "-title", title, "-multiple", 1, "-filetypes",
                                      filetypes_value(interp, filters)};
    start_in(words, start_folder);
    const tcl::TclObj chosen = interp.call(words);
    std::vector<std::string> paths;
    for (const tcl::TclObj& path : chosen.elements()) paths.push_back(path.text());
    return paths;
}

std::optional<std::string> ask_directory(tcl::Interpreter& interp, std::string_view title,
                                         std::string_view start_folder) {
    std::vector<tcl::TclObj> words = {"tk_chooseDirectory", "-title", title};
    start_in(words, start_folder);
    std::string chosen = interp.call(words).text();
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

std::optional<std::string> ask_color(tcl::Interpreter& interp, std::string_view parent,
                                     std::string_view title, std::optional<std::string_view> initial) {
    std::vector<tcl::TclObj> words = {"tk_chooseColor", "-parent", parent, "-title", title};
    if (initial) {
        words.emplace_back("-initialcolor");
        words.emplace_back(*initial);
    }
    std::string chosen = interp.call(words).text();
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

void show_warning(tcl::Interpreter& interp, std::string_view message) {
    show_message(interp, "warning", message);
}

void show_info(tcl::Interpreter& interp, std::string_view message) {
    show_message(interp, "info", message);
}

void show_error(tcl::Interpreter& interp, std::string_view message) {
    show_message(interp, "error", message);
}

bool ask_yes_no(tcl::Interpreter& interp, std::string_view message) {
    return interp.call({"tk_messageBox", "-icon", "question", "-title", APP_TITLE, "-message", message,
                        "-type", "yesno", "-default", "no"})
               .text() == "yes";
}

}  // namespace vitrell::ui
