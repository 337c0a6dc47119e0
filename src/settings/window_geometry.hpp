#pragma once
// Rules that keep the window usable: the saved geometry clamped to the minimum size, and the
// height grown once so that every control fits.

#include <optional>
#include <string>
#include <string_view>

namespace vitrell {

inline constexpr int WINDOW_MIN_WIDTH = 980;
inline constexpr int WINDOW_MIN_HEIGHT = 760;

[[nodiscard]] std::string clamp_window_geometry(std::optional<std::string_view> saved);

// A clamped geometry whose size is no larger than the screen (nor smaller than the minimum);
// the position is kept. A size far beyond the screen, which only a damaged settings file holds,
// would make the window system abort the program or take minutes to draw the window.
[[nodiscard]] std::string fit_geometry_to_screen(std::string_view geometry, int screen_width, int screen_height);

// The height the window should be given, or nothing when it is tall enough already. Never
// below `minimum_height`, the window's minimum as set (lowered on a small screen).
[[nodiscard]] std::optional<int> height_to_fit_controls(int current_height, int requested_height,
                                          int screen_height, int minimum_height);

struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// What the window's frame (title bar and borders) adds around its inner size. Nothing tells it
// before the window is shown, so a usual frame is assumed.
inline constexpr WindowSize WINDOW_FRAME_ALLOWANCE{16, 40};

// The largest inner size whose frame still fits in the screen's usable area.
[[nodiscard]] WindowSize room_for_window(WindowSize usable_area);

// Whether the room is smaller than the standard minimum size in either direction.
[[nodiscard]] bool room_below_minimum(WindowSize room);

// The minimum size on a screen that leaves `room`: the standard minimum, lowered where the room is
// smaller, but never below `controls`, what the window needs with its list and log at their
// smallest.
[[nodiscard]] WindowSize minimum_window_size(WindowSize room, WindowSize controls);

// `size` made to fit the room, but no smaller than `minimum`.
[[nodiscard]] WindowSize size_within_room(WindowSize size, WindowSize room, WindowSize minimum);

}  // namespace vitrell
