#include "ui/log_panel.hpp"

#include "text/white_space.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {
constexpr std::string_view READY_LOG_LINE = "软件已就绪。";
}  // namespace

LogPanel::LogPanel(tcl::Interpreter& interp, const std::string& panel)
    : interp_(interp), text_(child_path(panel, "text")) {
    set_column_weight(interp_, panel, 0, 1);
    set_row_weight(interp_, panel, 0, 1);

    const std::string scrollbar = child_path(panel, "scroll");
    interp_.call({"text", text_, "-height", 8, "-wrap", "word", "-yscrollcommand",
                  tcl::TclObj::list({scrollbar, "set"})});
    grid(interp_, text_, {0, 0, 1, "nsew", {8, 0}, 8});

    interp_.call({"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command",
                  tcl::TclObj::list({text_, "yview"})});
    grid(interp_, scrollbar, {0, 1, 1, "ns", {0, 8}, 8});

    interp_.call({text_, "insert", "end", std::string(READY_LOG_LINE) + "\n"});
    interp_.call({text_, "configure", "-state", "disabled"});
}

void LogPanel::log(std::string_view message) {
    std::string line(text::trim_trailing_white_space(message));
    line += '\n';
    interp_.call({text_, "configure", "-state", "normal"});
    interp_.call({text_, "insert", "end", line});
    interp_.call({text_, "see", "end"});
    interp_.call({text_, "configure", "-state", "disabled"});
}

void LogPanel::ask_for_lines(int lines) { interp_.call({text_, "configure", "-height", lines}); }

}  // namespace vitrell::ui
