#pragma once
// Rules that keep the window usable: the saved geometry clamped to the minimum size, and the
// height grown once so that every control fits.

#include <optional>
#include <string>
#include <string_view>

namespace vitrell {

inline constexpr int WINDOW_MIN_WIDTH = 980;
inline constexpr int WINDOW_MIN_HEIGHT = 760;

std::string clamp_window_geometry(std::optional<std::string_view> saved);

// A clamped geometry whose size is no larger than the screen (nor smaller than the minimum);
// the position is kept. A size far beyond the screen, which only a damaged settings file holds,
// would make the window system abort the program or take minutes to draw the window.
std::string fit_geometry_to_screen(std::string_view geometry, int screen_width, int screen_height);

// The height the window should be given, or nothing when it is tall enough already.
std::optional<int> height_to_fit_controls(int current_height, int requested_height,
                                          int screen_height);

}  // namespace vitrell
