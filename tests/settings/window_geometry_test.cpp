/*
 * Pins the sizing rules of the main window as tables of inputs and expected results, with no real
 * window or screen involved. Saved text is first made into a usable geometry, then cut to a
 * screen; the later tests work on plain sizes, from the room a screen leaves, through the minimum
 * that room allows, to the final size. Width and height are judged separately throughout, and
 * where limits conflict the minimum wins over the screen or room.
 */
#include "settings/window_geometry.hpp"

#include <gtest/gtest.h>

namespace vitrell {
namespace {

// Text that does not match as a whole falls back to 1080x780, with no part of it rescued:
// "1200x900+10" loses its good size because the second offset is absent. In text that does match,
// only a side below 980 or 760 is raised, so "979x761-5-5" becomes "980x761-5-5". Surrounding
// whitespace is dropped, and a number too large for an int stops at 2147483647.
TEST(ClampWindowGeometry, GrowsToTheMinimumAndKeepsThePosition) {
    const struct {
        std::optional<std::string_view> saved;
        const char* applied;
    } cases[] = {
        {"500x300+10+10", "980x760+10+10"},
        {"1200x900", "1200x900"},
        {"1200x900-0+0", "1200x900-0+0"},
        {"979x761-5-5", "980x761-5-5"},
        {"  1100x800+1+2\n", "1100x800+1+2"},
        {"0x0", "980x760"},
        {"99999999999999999999x800", "2147483647x800"},
        {"1200x900+-8+-8", "1080x780"},
        {"1080X780", "1080x780"},
        {"abc", "1080x780"},
        {"", "1080x780"},
        {std::nullopt, "1080x780"},
        {"1200x900+10", "1080x780"},
        {"-1200x900", "1080x780"},
        {"1200 x 900", "1080x780"},
        {"1200x900+10+10 extra", "1080x780"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clamp_window_geometry(c.saved), c.applied) << c.saved.value_or("(absent)");
    }
}

// Very long input must neither crash nor overflow. The size is read as a number and saturates,
// while the offsets come back digit for digit, so they have to be carried as text.
TEST(ClampWindowGeometry, SurvivesAGeometryAMillionCharactersLong) {
    const std::string digits(1'000'000, '9');
    EXPECT_EQ(clamp_window_geometry(digits + "x800+1+1"), "2147483647x800+1+1");
    EXPECT_EQ(clamp_window_geometry(digits + "y800"), "1080x780");
    EXPECT_EQ(clamp_window_geometry("1x1+" + digits + "-" + digits), "980x760+" + digits + "-" + digits);
}

// Both sides are limited to the larger of the screen and the 980x760 minimum. 1200x900 on 800x600
// therefore gives 980x760, while 1080x780 on 1024x768 gives the full 1024x768. Offsets pass
// through unchanged.
TEST(FitGeometryToScreen, ShrinksOnlyWhatExceedsTheScreen) {
    const struct {
        const char* geometry;
        int screen_width;
        int screen_height;
        const char* fitted;
    } cases[] = {
        {"1200x900", 1920, 1080, "1200x900"},
        {"1920x1080+0+0", 1920, 1080, "1920x1080+0+0"},
        {"2147483647x800+1+1", 1920, 1080, "1920x800+1+1"},
        {"5000x4000-10+20", 1920, 1080, "1920x1080-10+20"},
        {"1200x900", 800, 600, "980x760"},  // a screen below the minimum keeps the minimum
        {"1080x780", 1024, 768, "1024x768"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_geometry_to_screen(c.geometry, c.screen_width, c.screen_height), c.fitted)
            << c.geometry << " on " << c.screen_width << "x" << c.screen_height;
    }
}

// The rows follow one calculation: take the smaller of requested + 24 and screen - 80, raise it to
// the minimum, and return it only if it exceeds the current height. For 600, 700, 720, 680 that is
// min(724, 640) = 640, raised to 680, which is more than 600. An equal height gives no value, as
// 844 against 844 shows.
TEST(HeightToFitControls, GrowsOnlyUpToTheScreenLessItsMargin) {
    const struct {
        int current;
        int requested;
        int screen;
        int minimum;
        std::optional<int> height;
    } cases[] = {
        {780, 820, 1080, 760, 844},           // content + 24 fits on the screen
        {780, 820, 768, 760, std::nullopt},   // safe height is 760, the window is taller already
        {780, 1200, 1080, 760, 1000},         // capped at screen - 80
        {780, 700, 1080, 760, std::nullopt},  // content fits: never shrinks
        {900, 820, 1080, 760, std::nullopt},
        {700, 500, 600, 760, 760},            // never below the minimum height
        {843, 820, 1080, 760, 844},
        {844, 820, 1080, 760, std::nullopt},
        {600, 600, 720, 620, 624},            // a lowered minimum on a small screen
        {600, 700, 720, 680, 680},            // there the minimum bounds the growth, not screen - 80
        {680, 700, 720, 680, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(height_to_fit_controls(c.current, c.requested, c.screen, c.minimum), c.height)
            << c.current << " " << c.requested << " " << c.screen << " " << c.minimum;
    }
}

TEST(RoomForWindow, LeavesSpaceForTheFrame) {
    EXPECT_EQ(room_for_window({1366, 768}),
              (WindowSize{1366 - WINDOW_FRAME_ALLOWANCE.width, 768 - WINDOW_FRAME_ALLOWANCE.height}));
    EXPECT_FALSE(room_below_minimum(room_for_window({1920, 1080})));
    // Exactly the minimum is still enough, and one short side is too little: 979x2000 fails on its
    // width alone.
    EXPECT_FALSE(room_below_minimum({980, 760}));
    EXPECT_TRUE(room_below_minimum(room_for_window({1366, 768})));
    EXPECT_TRUE(room_below_minimum(room_for_window({1280, 720})));
    EXPECT_TRUE(room_below_minimum({979, 2000}));
}

// The standard minimum where the room allows it, the room where it does not, the controls always.
TEST(MinimumWindowSize, LowersTheMinimumToTheRoomButNeverBelowTheControls) {
    // Per side, the standard 980x760 is cut to the room and then raised to the controls. A room of
    // 784x560 first gives 784x560, then 900x600 for the controls, so the result may be larger than
    // the room.
    const struct {
        WindowSize room;
        WindowSize controls;
        WindowSize minimum;
    } cases[] = {
        {{1904, 1040}, {900, 600}, {980, 760}},
        {{1350, 728}, {900, 600}, {980, 728}},
        {{1264, 680}, {900, 600}, {980, 680}},
        {{784, 560}, {900, 600}, {900, 600}},  // a screen too small even for the controls
        {{960, 700}, {900, 600}, {960, 700}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(minimum_window_size(c.room, c.controls), c.minimum)
            << c.room.width << "x" << c.room.height << " for " << c.controls.width << "x" << c.controls.height;
    }
}

// The cut to the room comes before the raise to the minimum. 1000x700 in 1350x728 is not cut, but
// its height then rises to the minimum of 728; with the steps swapped, the last row would end at
// 784x560.
TEST(SizeWithinRoom, CutsToTheRoomAndKeepsTheMinimum) {
    const struct {
        WindowSize size;
        WindowSize room;
        WindowSize minimum;
        WindowSize fitted;
    } cases[] = {
        {{1080, 780}, {1350, 728}, {980, 728}, {1080, 728}},
        {{1200, 900}, {1264, 680}, {980, 680}, {1200, 680}},
        {{1400, 900}, {1264, 680}, {980, 680}, {1264, 680}},
        {{1000, 700}, {1350, 728}, {980, 728}, {1000, 728}},  // the minimum wins over a smaller size
        {{1080, 780}, {784, 560}, {900, 600}, {900, 600}},    // and over a room too small
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_within_room(c.size, c.room, c.minimum), c.fitted)
            << c.size.width << "x" << c.size.height << " in " << c.room.width << "x" << c.room.height;
    }
}

}  // namespace
}  // namespace vitrell
