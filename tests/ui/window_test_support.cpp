/*
 * Drives a real application window on a real Tk from inside a test and keeps that test apart from
 * the program's own settings. Each interpreter gets scripted dialogs before a window is built in
 * it; a test queues answers, acts on widgets through Tcl commands, then reads back widget state,
 * the log and the recorded calls. All dialogs draw on one queue, so answers must be queued in the
 * order the dialogs will ask. The window is always destroyed before the interpreter it was built
 * on.
 */
#include "window_test_support.hpp"

#include <tk.h>

#include "platform/utf8_path.hpp"
#include "settings/app_config.hpp"
#include "support/file_contents.hpp"

namespace vitrell::testing {

namespace {

// Answers come from ::test::answers, front first; every call is appended to ::test::calls.
constexpr const char* FAKE_DIALOGS = R"tcl(
namespace eval ::test {
    variable answers {}
    variable calls {}
    proc next_answer {} {
        variable answers
        set answer [lindex $answers 0]
        set answers [lrange $answers 1 end]
        return $answer
    }
}
proc tk_getOpenFile {args} {
    lappend ::test::calls [list tk_getOpenFile {*}$args]
    return [::test::next_answer]
}
proc tk_chooseDirectory {args} {
    lappend ::test::calls [list tk_chooseDirectory {*}$args]
    return [::test::next_answer]
}
# Refuses a starting colour that Tk cannot read, as the real dialog does.
proc tk_chooseColor {args} {
    lappend ::test::calls [list tk_chooseColor {*}$args]
    if {[dict exists $args -initialcolor]} { winfo rgb . [dict get $args -initialcolor] }
    return [::test::next_answer]
}
# A question (yes or no) takes the next answer; any other box is acknowledged.
proc tk_messageBox {args} {
    lappend ::test::calls [list tk_messageBox {*}$args]
    if {[dict exists $args -type] && [dict get $args -type] eq "yesno"} { return [::test::next_answer] }
    return ok
}
)tcl";

}  // namespace

// The bound i + 1 keeps a trailing word from being taken as an option without a value. With
// options {-type, yesno, -message, Hi}, asking for -message matches at index 2 and returns Hi.
std::optional<std::string> DialogCall::option(std::string_view name) const {
    for (size_t i = 0; i + 1 < options.size(); ++i) {
        if (options[i] == name) return options[i + 1];
    }
    return std::nullopt;
}

void WindowTest::SetUp() {
    real_settings_before_ = read_file_bytes_if_present(AppConfig::config_path());
    // As the program starts: with tkdnd loaded when it can be.
    root_ = ui::create_root();
    // Defining procs under Tk's own command names replaces those commands in this interpreter
    // only, so it has to come after the root is created and again for each new root.
    root_.interp->eval_script(FAKE_DIALOGS);
}

void WindowTest::TearDown() {
    window_.reset();
    root_.interp.reset();
    // Compared after the window is gone, so a write made while it closes is caught too. An absent
    // file reads as nothing, so creating one fails this as well.
    EXPECT_EQ(read_file_bytes_if_present(AppConfig::config_path()), real_settings_before_)
        << "a test changed the program's real settings file";
}

ui::AppEnvironment WindowTest::test_environment(std::optional<std::filesystem::path> magick_path) {
    ui::AppEnvironment environment;
    environment.make_processor = [magick_path] {
        return std::make_shared<const Processor>(magick_path);
    };
    // The paths are worked out now and captured by value, so these callbacks do not reach back
    // into the fixture when they are called.
    environment.settings_path = [file = settings_file()] { return file; };
    environment.user_settings_folder = [folder = user_settings_folder()] { return folder; };
    return environment;
}

std::filesystem::path WindowTest::user_settings_folder() const { return settings_dir_ / "user" / "vitrell"; }

std::filesystem::path WindowTest::settings_file() const {
    return settings_dir_ / CONFIG_NAME;
}

void WindowTest::open_window(std::optional<std::filesystem::path> magick_path) {
    open_window_in(test_environment(std::move(magick_path)));
}

void WindowTest::open_window_in(ui::AppEnvironment environment) {
    if (preset_settings_) preset_settings_->save_to(settings_file());
    window_ = std::make_unique<ui::MainWindow>(root_, std::move(environment));
    // Handles pending events and idle work, such as layout, before the test touches a widget.
    interp().update();
}

void WindowTest::restart_in(ui::AppEnvironment environment) {
    // The old window goes first because it was built on the root that the next line replaces. The
    // new interpreter starts with an empty answer queue and call record; unused answers do not
    // carry over.
    window_.reset();
    root_ = ui::create_root();
    root_.interp->eval_script(FAKE_DIALOGS);
    open_window_in(std::move(environment));
}

std::string WindowTest::option_of(const std::string& widget, const char* option) {
    return interp().call({widget, "cget", option}).text();
}

namespace {
std::string variable_option(const std::string& widget) {
    return widget == PROGRESS_BAR ? "-variable" : "-textvariable";
}
}  // namespace

std::string WindowTest::shown(const std::string& widget) {
    const std::string name = interp().call({widget, "cget", variable_option(widget)}).text();
    // ASSERT macros need a function returning void, so this one can only record the failure and go
    // on, unlike set_shown.
    EXPECT_FALSE(name.empty()) << widget << " shows no variable";
    return interp().call({"set", name}).text();
}

void WindowTest::set_shown(const std::string& widget, std::string_view value) {
    const std::string name = interp().call({widget, "cget", variable_option(widget)}).text();
    ASSERT_FALSE(name.empty()) << widget << " shows no variable";
    interp().call({"set", name, value});
}

// Asked without a script, bind returns the one already bound. Wrapping the data in a one-element
// list quotes it: the data "/a.png /b.png" enters the script as {/a.png /b.png}, a single
// argument. Only %D is substituted.
std::string WindowTest::deliver_drop(const std::string& widget, const std::string& data) {
    const std::string binding = interp().call({"bind", widget, "<<Drop>>"}).text();
    EXPECT_FALSE(binding.empty()) << widget << " takes no drops";
    const std::string script = interp()
                                   .call({"string", "map", tcl::TclObj::list({"%D", tcl::TclObj::list({data})}),
                                          binding})
                                   .text();
    return interp().eval_script(script).text();
}

void WindowTest::request_close() {
    const std::string handler = interp().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"}).text();
    ASSERT_FALSE(handler.empty()) << "no close handler registered";
    // The handler is passed as one word, so it must be a bare command name without arguments.
    interp().call({handler});
}

// Tk reports no main window for an interpreter once "." has been destroyed.
bool WindowTest::window_destroyed() { return Tk_MainWindow(interp().raw()) == nullptr; }

void WindowTest::answer_open_files(const std::vector<std::filesystem::path>& files) {
    std::vector<tcl::TclObj> paths;
    for (const std::filesystem::path& file : files) paths.emplace_back(path_to_utf8(file));
    // The whole list is appended as one element, so two files use up one answer, not two.
    interp().call({"lappend", "::test::answers", tcl::TclObj::list(paths)});
}

void WindowTest::answer_directory(const std::string& folder) {
    interp().call({"lappend", "::test::answers", folder});
}

void WindowTest::answer_question(bool yes) { interp().call({"lappend", "::test::answers", yes ? "yes" : "no"}); }

void WindowTest::press(const char* button) { interp().call({button, "invoke"}); }

void WindowTest::pick_from_list(const std::string& list, std::string_view value) {
    interp().call({list, "set", value});
    // Setting a combobox from a script does not raise this event, so it is generated by hand to
    // run the window's selection handler.
    interp().call({"event", "generate", list, "<<ComboboxSelected>>"});
    interp().update();
}

bool WindowTest::ticked(const std::string& box) { return interp().call({box, "instate", "selected"}).text() == "1"; }

std::vector<DialogCall> WindowTest::dialog_calls() {
    std::vector<DialogCall> calls;
    for (const tcl::TclObj& call : interp().call({"set", "::test::calls"}).elements()) {
        std::vector<tcl::TclObj> words = call.elements();
        // Each record is a list with the command name first, so it is never empty and front() is
        // valid.
        DialogCall recorded{words.front().text(), {}};
        for (size_t i = 1; i < words.size(); ++i) recorded.options.push_back(words[i].text());
        calls.push_back(std::move(recorded));
    }
    return calls;
}

// Questions are included along with plain notices, in the order shown; a box without -message
// yields an empty string.
std::vector<std::string> WindowTest::warnings() {
    std::vector<std::string> messages;
    for (const DialogCall& call : dialog_calls()) {
        if (call.command == "tk_messageBox") messages.push_back(call.option("-message").value_or(""));
    }
    return messages;
}

// A Tk text widget always holds a final line break of its own, which end-1c leaves out. For
// "a\nb\n" the loop cuts a and b and stops with start at 4, the text's size. An empty text gives
// no lines and passes the check.
std::vector<std::string> lines_of_text(tcl::Interpreter& interp, const std::string& text_widget) {
    const std::string text = interp.call({text_widget, "get", "1.0", "end-1c"}).text();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // Every line the log writes ends in a line break, so nothing may follow the last one.
    EXPECT_EQ(start, text.size()) << "log does not end with a line break";
    return lines;
}

std::vector<std::string> WindowTest::log_lines() { return lines_of_text(interp(), LOG_TEXT); }

std::vector<std::string> WindowTest::listed_rows() {
    std::vector<std::string> rows;
    for (const tcl::TclObj& row : interp().call({FILE_LIST, "get", 0, "end"}).elements()) {
        rows.push_back(row.text());
    }
    return rows;
}

// The status line says "处理中..." (or "正在停止...") from the start of a run until its done record
// was handled, then "完成：…", or "已停止：…" for a run stopped before its end.
void WindowTest::wait_for_run_end() {
    ASSERT_TRUE(pump_until([this] {
        const std::string status = shown(STATUS_LINE);
        return status.starts_with("完成：") || status.starts_with("已停止：");
    })) << "run did not end";
}

void WindowTest::settle() {
    // vwait runs the event loop until the timer writes the variable, about 300 ms later. It waits
    // for a write, not a value, so repeated calls wait again although the variable is already 1.
    interp().call({"after", 300, "set ::settled 1"});
    interp().call({"vwait", "::settled"});
}

}  // namespace vitrell::testing
