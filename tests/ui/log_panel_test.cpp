// The log panel: one line per message, trailing white space dropped, always read-only, always
// scrolled to its end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/tk_test_support.hpp"
#include "ui/log_panel.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

// A Tk with an empty frame for the panel.
std::unique_ptr<tcl::Interpreter> with_log_frame(std::unique_ptr<tcl::Interpreter> interp) {
    interp->call({"ttk::labelframe", ".log"});
    interp->call({"pack", ".log", "-fill", "both", "-expand", 1});
    return interp;
}

// The panel on its own, as the window's parts write to it.
class LogPanelTest : public ::testing::Test {
protected:
    // Runs Tk's pending events and idle work once, so the frame and the panel are laid out before
    // the test body looks at them.
    void SetUp() override { interp->update(); }
    std::vector<std::string> lines() { return lines_of_text(*interp, TEXT); }
    std::string state() { return interp->call({TEXT, "cget", "-state"}).text(); }

    static constexpr const char* TEXT = ".log.text";
    // Must stay above `panel`: members are built in the order they are declared and destroyed in
    // reverse, so the interpreter exists before the panel uses it and outlives it.
    std::unique_ptr<tcl::Interpreter> interp = with_log_frame(make_tk_interpreter());
    ui::LogPanel panel{*interp, ".log"};
};

TEST_F(LogPanelTest, StartsWithTheReadyLineAndReadOnly) {
    EXPECT_EQ(lines(), std::vector<std::string>{"软件已就绪。"});
    EXPECT_EQ(state(), "disabled");
}

TEST_F(LogPanelTest, EachMessageAddsItsLinesWithoutTrailingWhiteSpace) {
    struct Case {
        std::string message;
        std::vector<std::string> added;
    };
    const std::vector<Case> cases = {
        {"ends in blanks and breaks  \t\n\n ", {"ends in blanks and breaks"}},
        {"", {""}},
        {"   leading blanks stay", {"   leading blanks stay"}},
        {"first\nsecond", {"first", "second"}},
        {"路径 /tmp/{a} [b] $c \"d\";\u3000", {"路径 /tmp/{a} [b] $c \"d\";"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The panel keeps its text from case to case, so each case is measured against what stood
        // there before. The empty message still adds one line, an empty one, and "first\nsecond"
        // adds two.
        const std::vector<std::string> before = lines();
        panel.log(c.message);
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(lines(), expected);
        EXPECT_EQ(state(), "disabled");
    }
}

TEST_F(LogPanelTest, NewLinesAreScrolledIntoViewEvenWhenTheUserScrolledUp) {
    for (int i = 0; i < 60; ++i) panel.log("line " + std::to_string(i));
    // Takes the view to the top, away from the end where the sixty messages left it. Otherwise the
    // last line could be in view without any new scrolling.
    interp->call({TEXT, "yview", "moveto", 0});
    interp->update();
    panel.log("the newest line");
    interp->update();
    // `yview` answers with two fractions, the top and the bottom of the visible part. A bottom of
    // 1.0 means that the end of the text is in view.
    const std::vector<tcl::TclObj> view = interp->call({TEXT, "yview"}).elements();
    EXPECT_DOUBLE_EQ(std::stod(view.at(1).text()), 1.0);
    EXPECT_EQ(lines().back(), "the newest line");
}

// In the whole window, as the user meets it.
class LogInTheWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
};

TEST_F(LogInTheWindowTest, TypingIntoTheLogChangesNothing) {
    const std::vector<std::string> before = log_lines();
    interp().call({"focus", "-force", LOG_TEXT});
    // Tk delivers key events to the widget with the focus, hence the forced focus before this.
    interp().call({"event", "generate", LOG_TEXT, "<KeyPress>", "-keysym", "x"});
    // A disabled text widget ignores `insert` without raising an error, so this call returns
    // normally and only the comparison below can tell.
    interp().call({LOG_TEXT, "insert", "end", "typed"});
    interp().update();
    EXPECT_EQ(log_lines(), before);
}

}  // namespace
}  // namespace vitrell::testing
