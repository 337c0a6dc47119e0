// The parameters panel: one click opens any of its lists, the wheel changes none, the colour entry
// and the refinements follow the mode, the swatch follows the colour text, and the colour picker.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/option_texts.hpp"
#include "support/scoped_environment.hpp"
#include "virtual_screen.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

// `SetUp` leaves the window closed, because the starting settings have to be in place before it
// opens. Each test first changes `preset_settings()` where it needs to and then calls
// `open_window()` itself.
class OptionControlsTest : public WindowTest {
protected:
    // These tests give the keyboard focus to a list, and every client of an X server shares one
    // focus: on a screen of their own, the windows of tests running beside them cannot take it.
    void SetUp() override {
#ifndef _WIN32
        // Has to stand before the base `SetUp` and live until it returns, so that the base class
        // is set up with this display in the environment.
        const ScopedEnvironmentVariable display("DISPLAY", VirtualScreen::of_size(1920, 1080).display());
#endif
        WindowTest::SetUp();
    }
    // Runs one command given as separate words and returns its result as text.
    std::string eval(const std::vector<tcl::TclObj>& words) { return interp().call(words).text(); }
    std::string entry_state() { return option_of(COLOR_ENTRY, "-state"); }
    std::string swatch() { return option_of(COLOR_SWATCH, "-background"); }
    std::vector<std::string> lists() { return {MODE_LIST, FORMAT_LIST, REFINE_LIST, EDGE_LIST}; }
    // The state of each refinement control: the two lists, then the two check boxes.
    std::vector<std::string> refinement_states() {
        // The order matters: the tests compare this with whole vectors of states. An enabled list
        // is "readonly", an enabled check box "normal".
        return {option_of(REFINE_LIST, "-state"), option_of(EDGE_LIST, "-state"), option_of(CLEAR_HOLES_BOX, "-state"),
                option_of(UNEVEN_BACKGROUND_BOX, "-state")};
    }
    // The drop-down list of a ttk combobox is a window of its own. `PopdownWindow` returns its
    // path and creates it if it does not exist yet, so asking before the first click works as
    // well.
    bool list_shown(const std::string& cb) {
        const std::string popdown = eval({"ttk::combobox::PopdownWindow", cb});
        return eval({"winfo", "ismapped", popdown}) == "1";
    }
    // The assertion ends only this helper, not the test that called it; the failure is still
    // recorded.
    void close_list(const std::string& cb) {
        interp().call({"ttk::combobox::Unpost", cb});
        interp().update();
        ASSERT_FALSE(list_shown(cb));
    }
    // Only `x` varies, to choose between the text and the arrow. The `update` also runs idle
    // callbacks, so a list that opens at idle is up when this returns.
    void click(const std::string& cb, int x) {
        interp().call({"event", "generate", cb, "<Button-1>", "-x", x, "-y", 5});
        interp().update();
    }
    // The combobox's `set` changes the value silently. ttk sends `<<ComboboxSelected>>` only for a
    // user's pick, so the event is generated here to reach the handlers bound to it.
    void pick_mode(std::string_view mode) {
        interp().call({MODE_LIST, "set", mode});
        interp().call({"event", "generate", MODE_LIST, "<<ComboboxSelected>>"});
        interp().update();
    }
    // Queues an answer for a dialog opened later, so it has to be called before the button is
    // pressed. A test whose dialog may not use the answer empties the queue afterwards, or the
    // next case would find it there.
    void answer_color(const std::string& answer) { interp().call({"lappend", "::test::answers", answer}); }
    // Keeps the colour dialogs and drops every other recorded call, so counts and indexes in the
    // tests refer to colour dialogs alone.
    std::vector<DialogCall> color_dialogs() {
        std::vector<DialogCall> calls;
        for (DialogCall& call : dialog_calls()) {
            if (call.command == "tk_chooseColor") calls.push_back(std::move(call));
        }
        return calls;
    }
};

TEST_F(OptionControlsTest, OneClickOnTextOrArrowOpensEitherList) {
    open_window();
    for (const std::string& cb : lists()) {
        const int width = std::stoi(eval({"winfo", "width", cb}));
        // The text begins at the left edge and the arrow sits at the right one: for a list 200
        // pixels wide the clicks land at 5 and 195.
        for (int x : {5, width - 5}) {
            click(cb, x);
            // A busy Wine maps the list's window a moment after Tk asked for it.
            EXPECT_TRUE(pump_until([&] { return list_shown(cb); })) << cb << " at x=" << x;
            // The next click must find the list closed, since a click on an open combobox closes
            // it.
            close_list(cb);
        }
    }
}

TEST_F(OptionControlsTest, ClickHandlerItselfOpensTheListAtIdle) {
    open_window();
    for (const std::string& cb : lists()) {
        // Only the widget's own bindings: the list opens through the click handler, not the class.
        interp().call({"bindtags", cb, tcl::TclObj::list({cb})});
        // Generated directly and not through `click()`, whose `update` would run the idle work and
        // hide whether the list opened at once or later.
        interp().call({"event", "generate", cb, "<Button-1>", "-x", 5, "-y", 5});
        EXPECT_FALSE(list_shown(cb)) << "posted before the loop was idle";
        // Lets the event loop become idle, which is when the handler's deferred opening takes
        // place.
        interp().update();
        EXPECT_TRUE(list_shown(cb)) << cb;
        close_list(cb);
    }
}

TEST_F(OptionControlsTest, DisabledListStaysClosedAndAFailedPostFallsBackToDown) {
    open_window();
    const std::string cb = MODE_LIST;
    // Only the widget's own bindings: the click reaches the click handler alone.
    interp().call({"bindtags", cb, tcl::TclObj::list({cb})});
    interp().call({cb, "configure", "-state", "disabled"});
    click(cb, 5);
    EXPECT_FALSE(list_shown(cb));

    // Back to an enabled list: the click has to get as far as trying to open it, or the fallback
    // would not be reached.
    interp().call({cb, "configure", "-state", "readonly"});
    // Replaces ttk's own procedure inside this interpreter, so that every attempt to open a list
    // fails from here on.
    interp().eval_script("proc ttk::combobox::Post {cb} { error {cannot post} }\n"
                         "set ::test::downs 0\n");
    // The class binding of <Down> would call the broken Post too; count the key instead.
    interp().call({"bind", cb, "<Down>", "incr ::test::downs"});
    // Key events go to the widget with the focus, so the `<Down>` of the fallback is counted only
    // if this list has it.
    interp().call({"focus", "-force", cb});
    interp().update();
    // The Tcl error must stay inside the handler, and the count below shows that the key was sent
    // exactly once.
    EXPECT_NO_THROW(click(cb, 5));
    EXPECT_EQ(eval({"set", "::test::downs"}), "1");
}

// One event to send. A `delta` of 0 marks the button events, which are generated without a
// `-delta` option.
struct WheelTurn {
    const char* event;
    int delta;  // for <MouseWheel> only
};

TEST_F(OptionControlsTest, WheelChangesNoList) {
    // The edge list can be used only with the user's own choice of refinements, so that choice is
    // preset; otherwise it would hold still for another reason.
    preset_settings().refine = batch::RefineChoice::custom;
    open_window();
    // A plain read-only combobox beside them shows that each event does step a list's value.
    const std::string control = ".wheel_control";
    interp().call({"ttk::combobox", control, "-values", tcl::TclObj::list({"a", "b", "c"}), "-state", "readonly"});
    interp().call({"pack", control});
    // The third of five modes has neighbours on both sides, so a step in either direction would
    // show. The other two lists start at one end, where a step in one direction would show.
    interp().call({MODE_LIST, "current", 2});
    interp().call({FORMAT_LIST, "current", 0});
    interp().call({EDGE_LIST, "current", 1});
    interp().update();

    // X11 reports the wheel as buttons 4 and 5 as well; Windows has no such buttons.
#ifdef _WIN32
    const WheelTurn turns[] = {{"<MouseWheel>", 120}, {"<MouseWheel>", -120}};
#else
    const WheelTurn turns[] = {{"<MouseWheel>", 120}, {"<MouseWheel>", -120}, {"<Button-4>", 0}, {"<Button-5>", 0}};
#endif
    for (const WheelTurn& turn : turns) {
        for (const std::string& cb : {control, std::string(MODE_LIST), std::string(FORMAT_LIST), std::string(REFINE_LIST),
                                      std::string(EDGE_LIST)}) {
            const std::string before = eval({cb, "current"});
            // Back to the middle of its three values before each event, so a step up or down takes
            // it to 0 or 2 and cannot be stopped by an end.
            if (cb == control) interp().call({control, "current", 1});
            std::vector<tcl::TclObj> words = {"event", "generate", cb, turn.event, "-x", 5, "-y", 5};
            if (turn.delta != 0) {
                words.emplace_back("-delta");
                words.emplace_back(turn.delta);
            }
            // Tk may send wheel events to the widget with the focus and not to the one named, so
            // the list under test gets the focus first.
            interp().call({"focus", "-force", cb});
            interp().call(words);
            interp().update();
            if (cb == control) {
                // The counterproof: if the control did not move, the event had no effect at all
                // and the unchanged lists would prove nothing.
                EXPECT_NE(eval({cb, "current"}), "1") << turn.event << " " << turn.delta << " did not reach the control";
            } else {
                EXPECT_EQ(eval({cb, "current"}), before) << cb << " " << turn.event << " " << turn.delta;
            }
        }
    }
    EXPECT_EQ(shown(MODE_LIST), batch::mode_labels()[2]);
    EXPECT_EQ(shown(FORMAT_LIST), "PNG");
    EXPECT_EQ(shown(EDGE_LIST), "柔和（去色边）");
}

TEST_F(OptionControlsTest, EntryStartsEditableOnlyInTheSpecifiedColourMode) {
    const std::vector<std::string_view> labels = batch::mode_labels();
    std::vector<std::string> modes(labels.begin(), labels.end());
    // A label that matches no mode, as a settings file might hold. It has to leave the entry
    // disabled like any mode other than the specified colour.
    modes.push_back("未知模式");
    for (const std::string& mode : modes) {
        // The starting mode counts only when the window opens, so each mode needs a new fixture.
        // The first pass discards the one gtest has just set up; the last one is left for gtest to
        // tear down.
        TearDown();
        SetUp();
        preset_settings().mode = mode;
        open_window();
        EXPECT_EQ(entry_state(), mode == batch::mode_label(Mode::remove_custom_color) ? "normal" : "disabled") << mode;
    }
}

TEST_F(OptionControlsTest, EveryModePickSetsTheEntryStateAndKeepsItsText) {
    preset_settings().custom_color = "#123456";
    open_window();
    // Enters the specified-colour mode twice with another mode in between, so enabling, disabling
    // and enabling again are all covered.
    for (std::string_view mode : {batch::mode_label(Mode::remove_custom_color), batch::mode_label(Mode::remove_white), batch::mode_label(Mode::remove_custom_color), batch::mode_label(Mode::automatic),
                                  batch::mode_label(Mode::keep_alpha), batch::mode_label(Mode::remove_black)}) {
        pick_mode(mode);
        EXPECT_EQ(entry_state(), mode == batch::mode_label(Mode::remove_custom_color) ? "normal" : "disabled") << mode;
        EXPECT_EQ(shown(COLOR_ENTRY), "#123456");
        EXPECT_EQ(eval({COLOR_ENTRY, "get"}), "#123456");
    }

    // Only a pick in the mode list refreshes the entry, also a pick of the same mode again.
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_custom_color));
    interp().call({"event", "generate", FORMAT_LIST, "<<ComboboxSelected>>"});
    interp().update();
    EXPECT_EQ(entry_state(), "disabled");
    pick_mode(batch::mode_label(Mode::remove_custom_color));
    EXPECT_EQ(entry_state(), "normal");
    pick_mode(batch::mode_label(Mode::remove_custom_color));
    EXPECT_EQ(entry_state(), "normal");
}

// The refinements work in every removal mode; passing the image through leaves nothing to refine,
// so there they are disabled, keeping what they hold.
TEST_F(OptionControlsTest, RefinementsAreDisabledOnlyWhileTheModeKeepsTheImageAsItIs) {
    const std::vector<std::string> enabled = {"readonly", "readonly", "normal", "normal"};
    const std::vector<std::string> disabled = {"disabled", "disabled", "disabled", "disabled"};
    preset_settings().mode = batch::mode_label(Mode::keep_alpha);
    // Soft edges and cleared holes both differ from the defaults, so a mode change that reset the
    // refinements would be noticed.
    preset_settings().refinements = {EdgeMode::soft, true, false};
    preset_settings().refine = batch::RefineChoice::custom;
    open_window();
    EXPECT_EQ(refinement_states(), disabled) << "opened in the pass-through mode";

    // Goes back to the pass-through mode between removal modes, so the controls are switched in
    // both directions several times. It must also end there, because the click below needs a
    // disabled list.
    for (const Mode mode : {Mode::automatic, Mode::keep_alpha, Mode::remove_white, Mode::keep_alpha,
                            Mode::remove_black, Mode::remove_custom_color, Mode::keep_alpha}) {
        const std::string_view label = batch::mode_label(mode);
        pick_mode(label);
        EXPECT_EQ(refinement_states(), mode == Mode::keep_alpha ? disabled : enabled) << label;
        EXPECT_EQ(shown(EDGE_LIST), "柔和（去色边）") << label;
        EXPECT_TRUE(ticked(CLEAR_HOLES_BOX)) << label;
        EXPECT_FALSE(ticked(UNEVEN_BACKGROUND_BOX)) << label;
    }
    // A disabled list stays closed when clicked.
    click(EDGE_LIST, 5);
    EXPECT_FALSE(list_shown(EDGE_LIST));
}

TEST_F(OptionControlsTest, RefinementsStartFromTheSettingsAndChangeWithAClick) {
    preset_settings().refinements = {EdgeMode::soft, false, true};
    preset_settings().refine = batch::RefineChoice::custom;
    open_window();
    EXPECT_EQ(shown(EDGE_LIST), "柔和（去色边）");
    EXPECT_FALSE(ticked(CLEAR_HOLES_BOX));
    EXPECT_TRUE(ticked(UNEVEN_BACKGROUND_BOX));

    // Each control is changed away from its preset value, so the checks below fail for any that
    // ignores the user.
    pick_from_list(EDGE_LIST, "硬边");
    press(CLEAR_HOLES_BOX);
    press(UNEVEN_BACKGROUND_BOX);
    EXPECT_EQ(shown(EDGE_LIST), "硬边");
    EXPECT_TRUE(ticked(CLEAR_HOLES_BOX));
    EXPECT_FALSE(ticked(UNEVEN_BACKGROUND_BOX));
}

TEST_F(OptionControlsTest, SwatchShowsEveryColourTkReadsAndWhiteOtherwise) {
    open_window();
    // Three and six hex digits count as colours; one, two, four and five do not, nor does a
    // misspelt name or a missing "#". White space around the text is dropped, while the case of
    // the letters stays as typed.
    const struct {
        const char* text;
        const char* swatch;
    } cases[] = {
        {"#abc", "#abc"},       {"#aabbcc", "#aabbcc"}, {"  #AABBCC \t", "#AABBCC"},
        {"navy", "navy"},       {"", "#FFFFFF"},        {"   ", "#FFFFFF"},
        {"#a", "#FFFFFF"},      {"#ab", "#FFFFFF"},     {"#abcd", "#FFFFFF"},
        {"#abcde", "#FFFFFF"},  {"nvay", "#FFFFFF"},    {"aabbcc", "#FFFFFF"},
    };
    for (const auto& c : cases) {
        // Starts every case from a known third colour, so white in the result comes from this text
        // and is not left over from the case before.
        set_shown(COLOR_ENTRY, "#102030");
        ASSERT_EQ(swatch(), "#102030");
        set_shown(COLOR_ENTRY, c.text);
        EXPECT_EQ(swatch(), c.swatch) << "text: '" << c.text << "'";
    }
}

TEST_F(OptionControlsTest, PickColourDoesNothingOutsideTheSpecifiedColourMode) {
    open_window();
    for (std::string_view mode : {batch::mode_label(Mode::automatic), batch::mode_label(Mode::keep_alpha), batch::mode_label(Mode::remove_white), batch::mode_label(Mode::remove_black)}) {
        pick_mode(mode);
        // An answer is ready although no dialog is expected: if one did open, it would return
        // green and the entry's text would change as well.
        answer_color("#00ff00");
        press(PICK_COLOR_BUTTON);
        EXPECT_TRUE(color_dialogs().empty()) << mode;
        EXPECT_EQ(shown(COLOR_ENTRY), "#FFFFFF");
        interp().call({"set", "::test::answers", ""});
    }
}

TEST_F(OptionControlsTest, ConfirmedColourIsStoredInUpperCaseAndShown) {
    preset_settings().mode = batch::mode_label(Mode::remove_custom_color);
    preset_settings().custom_color = "#ffffff";
    open_window();
    answer_color("#a1b2c3");
    press(PICK_COLOR_BUTTON);

    // The dialog answers in lower case, so the capitals come from the panel.
    EXPECT_EQ(shown(COLOR_ENTRY), "#A1B2C3");
    EXPECT_EQ(swatch(), "#A1B2C3");
    const std::vector<DialogCall> calls = color_dialogs();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].option("-parent"), ".");
    EXPECT_EQ(calls[0].option("-title"), "选择要去掉的底色");
    // The starting colour is passed as it was written; only the confirmed one is turned into
    // capitals.
    EXPECT_EQ(calls[0].option("-initialcolor"), "#ffffff");
}

TEST_F(OptionControlsTest, EmptyTextLetsTheDialogStartFromItsOwnColour) {
    preset_settings().mode = batch::mode_label(Mode::remove_custom_color);
    preset_settings().custom_color = "";
    open_window();
    answer_color("#0a0b0c");
    press(PICK_COLOR_BUTTON);
    const std::vector<DialogCall> calls = color_dialogs();
    ASSERT_EQ(calls.size(), 1u);
    // The option is left out altogether, not passed with an empty value, which Tk would not accept
    // as a colour.
    EXPECT_FALSE(calls[0].option("-initialcolor"));
    EXPECT_EQ(shown(COLOR_ENTRY), "#0A0B0C");
}

TEST_F(OptionControlsTest, CancelOrARefusedStartingColourChangesNothing) {
    preset_settings().mode = batch::mode_label(Mode::remove_custom_color);
    open_window();
    const struct {
        const char* text;
        const char* answer;  // a refused start colour never gets this far
        const char* swatch;
    } cases[] = {
        {"#00ff00", "", "#00ff00"},
        {"#abcd", "#111111", "#FFFFFF"},
        {" #00ff00", "#111111", "#00ff00"},
        {"blu", "#111111", "#FFFFFF"},
    };
    // Swatch and dialog read the same text differently. For " #00ff00" the swatch drops the blank
    // and shows green, while the dialog gets the blank as well and refuses the colour.
    for (const auto& c : cases) {
        set_shown(COLOR_ENTRY, c.text);
        // An empty answer is what Tk's colour dialog returns on cancel.
        answer_color(c.answer);
        press(PICK_COLOR_BUTTON);
        EXPECT_EQ(shown(COLOR_ENTRY), c.text);
        EXPECT_EQ(swatch(), c.swatch) << c.text;
        interp().call({"set", "::test::answers", ""});
    }
    // The dialog was asked with the untrimmed text each time; no message box followed.
    const std::vector<DialogCall> calls = color_dialogs();
    // A refused starting colour still counts as a call, so all four cases are recorded.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].option("-initialcolor"), " #00ff00");
    EXPECT_TRUE(warnings().empty());
}

}  // namespace
}  // namespace vitrell::testing
