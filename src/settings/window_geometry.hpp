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

// The height the window should be given, or nothing when it is tall enough already.
std::optional<int> height_to_fit_controls(int current_height, int requested_height,
                                          int screen_height);

}  // namespace vitrell
