// The log panel: one line per message, trailing white space dropped, always read-only, always
// scrolled to its end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/log_text.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

TEST(StripTrailingWhitespace, DropsEveryKindOfTrailingSpaceOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"abc \t\r\n\v\f", "abc"},
        {"  leading", "  leading"},
        {"inner\nbreak\n\n", "inner\nbreak"},
        {"全角空格\u3000\u00a0\u2003", "全角空格"},
        {"猫 ", "猫"},
        {" \n\t", ""},
        {"", ""},
        {"trailing stray byte\xe3", "trailing stray byte\xe3"},  // not white space, kept
        {"\u3000 lead kept", "\u3000 lead kept"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::strip_trailing_whitespace(c.text), c.expected) << c.text;
}

class LogPanelTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
    std::string state() { return interp().call({app().log_text(), "cget", "-state"}).text(); }
};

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
        const std::vector<std::string> before = log_lines();
        app().log(c.message);
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(log_lines(), expected);
        EXPECT_EQ(state(), "disabled");
    }
}

TEST_F(LogPanelTest, TypingIntoTheLogChangesNothing) {
    const std::vector<std::string> before = log_lines();
    interp().call({"focus", "-force", app().log_text()});
    interp().call({"event", "generate", app().log_text(), "<KeyPress>", "-keysym", "x"});
    interp().call({app().log_text(), "insert", "end", "typed"});
    interp().update();
    EXPECT_EQ(log_lines(), before);
}

TEST_F(LogPanelTest, NewLinesAreScrolledIntoViewEvenWhenTheUserScrolledUp) {
    for (int i = 0; i < 60; ++i) app().log("line " + std::to_string(i));
    interp().call({app().log_text(), "yview", "moveto", 0});
    interp().update();
    app().log("the newest line");
    interp().update();
    const std::vector<tcl::TclObj> view = interp().call({app().log_text(), "yview"}).elements();
    EXPECT_DOUBLE_EQ(std::stod(view.at(1).text()), 1.0);
    EXPECT_EQ(log_lines().back(), "the newest line");
}

}  // namespace
}  // namespace vitrell::testing
