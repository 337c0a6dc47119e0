// The window on screens too small for its usual minimum: 1366x768, and the 1280x720 that a
// 1920x1080 screen at 150 % offers. Each runs on an X server of that size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/window_geometry.hpp"
#include "support/scoped_environment.hpp"
#include "virtual_screen.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

struct Screen {
    int width;
    int height;
    const char* saved_geometry;  // nullptr: no settings file
};

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.width << "x" << screen.height << " saved "
         << (screen.saved_geometry ? screen.saved_geometry : "none");
}

class SmallScreenTest : public WindowTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
#ifdef _WIN32
        WindowTest::SetUp();
        GTEST_SKIP() << "a screen of another size needs an X server of its own; the Windows pass "
                        "starts the installed program on such screens instead";
#else
        const VirtualScreen& screen = VirtualScreen::of_size(GetParam().width, GetParam().height);
        const ScopedEnvironmentVariable display("DISPLAY", screen.display());
        WindowTest::SetUp();
#endif
        if (GetParam().saved_geometry) preset_settings().window_geometry = GetParam().saved_geometry;
        open_window();
        interp().update();
    }

    int winfo(const char* what, const std::string& window) {
        return std::stoi(interp().call({"winfo", what, window}).text());
    }
    std::vector<std::string> widgets_below(const std::string& window) {
        std::vector<std::string> all;
        for (const tcl::TclObj& child : interp().call({"winfo", "children", window}).elements()) {
            all.push_back(child.text());
            for (std::string& below : widgets_below(child.text())) all.push_back(std::move(below));
        }
        return all;
    }
    void expect_every_widget_whole_and_on_the_screen() {
        interp().update();
        ASSERT_EQ(winfo("screenheight", "."), GetParam().height) << "not on the small screen";
        const std::vector<std::string> widgets = widgets_below(".");
        ASSERT_GT(widgets.size(), 30u);
        for (const std::string& widget : widgets) {
            SCOPED_TRACE(widget);
            if (winfo("ismapped", widget) == 0) continue;  // hidden until its choice is made
            EXPECT_LE(winfo("rooty", widget) + winfo("height", widget), GetParam().height);
            EXPECT_LE(winfo("rootx", widget) + winfo("width", widget), GetParam().width);
            // Nothing is squeezed below what it asks for: the list and the log ask for fewer lines.
            EXPECT_GE(winfo("height", widget), winfo("reqheight", widget));
        }
    }
};

TEST_P(SmallScreenTest, EveryWidgetIsWholeAndInsideTheScreen) {
    expect_every_widget_whole_and_on_the_screen();
    EXPECT_GE(winfo("height", FILE_LIST), winfo("height", LOG_TEXT))
        << "the list keeps the larger share";
}

TEST_P(SmallScreenTest, TheLoweredMinimumLeavesRoomForTheFrame) {
    const std::vector<tcl::TclObj> minimum = interp().call({"wm", "minsize", "."}).elements();
    ASSERT_EQ(minimum.size(), 2u);
    EXPECT_LE(std::stoi(minimum[1].text()), GetParam().height - WINDOW_FRAME_ALLOWANCE.height);
    EXPECT_LE(std::stoi(minimum[0].text()), WINDOW_MIN_WIDTH);

    // The user makes it as small as it goes: still whole and inside.
    interp().call({"wm", "geometry", ".", "500x300"});
    expect_every_widget_whole_and_on_the_screen();
}

INSTANTIATE_TEST_SUITE_P(
    LaptopAndScaledScreens, SmallScreenTest,
    ::testing::Values(Screen{1366, 768, nullptr}, Screen{1280, 720, nullptr},
                      Screen{1366, 768, "1200x900"}, Screen{1280, 720, "1080x780+0+0"}));

}  // namespace
}  // namespace vitrell::testing
