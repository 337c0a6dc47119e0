/*
 * Keeps window sizes usable. Saved text is matched by match_geometry, raised to the minimum size
 * and, separately, capped to the screen, while its position part is carried through as text. The
 * other functions are plain arithmetic on sizes: the room left inside the frame limits the
 * minimum, and both then limit a wanted size.
 */
#include "settings/window_geometry.hpp"

#include <algorithm>
#include <optional>
#include <climits>

#include "settings/app_config.hpp"
#include "text/white_space.hpp"
#include "text/whole_number.hpp"

namespace vitrell {

namespace {

// Takes one character off the front of `rest` if it is among `allowed`; otherwise `rest` stays as
// it was.
bool take_char(std::string_view& rest, std::string_view allowed) {
    if (rest.empty() || allowed.find(rest.front()) == std::string_view::npos) return false;
    rest.remove_prefix(1);
    return true;
}

// Decimal digits; a value too large for an int saturates.
int parse_saturating(std::string_view digits) {
    // The limit is applied as long long, before the cast, so 3000000000 becomes INT_MAX instead of
    // wrapping.
    return static_cast<int>(std::min<long long>(text::read_decimal_integer(digits).value_or(0), INT_MAX));
}

// The views point into the matched text and are valid only as long as it is.
struct SavedGeometry {
    std::string_view width;
    std::string_view height;
    std::string_view position;  // "+x+y" with either sign, or empty
};

// Matches ^(\d+)x(\d+)([+-]\d+[+-]\d+)?$ by hand: a backtracking regex engine recurses per
// character and overflows the stack on a long enough text from a damaged settings file.
std::optional<SavedGeometry> match_geometry(std::string_view text) {
    SavedGeometry geometry;
    geometry.width = text::take_decimal_digits(text);
    if (geometry.width.empty() || !take_char(text, "x")) return std::nullopt;
    geometry.height = text::take_decimal_digits(text);
    if (geometry.height.empty()) return std::nullopt;
    // Kept whole before its syntax is checked; the loop then consumes two signed numbers, so
    // "1080x780+10" is refused for lacking the second.
    geometry.position = text;
    if (text.empty()) return geometry;
    for (int coordinate = 0; coordinate < 2; ++coordinate) {
        if (!take_char(text, "+-") || text::take_decimal_digits(text).empty()) return std::nullopt;
    }
    if (!text.empty()) return std::nullopt;
    return geometry;
}

}  // namespace

// Missing text is treated as empty, matches nothing and gives the default. "500x900+5-7" becomes
// "980x900+5-7".
std::string clamp_window_geometry(std::optional<std::string_view> saved) {
    const std::optional<SavedGeometry> geometry = match_geometry(text::trim_ascii_white_space(saved.value_or("")));
    if (!geometry) return std::string(DEFAULT_WINDOW_GEOMETRY);
    const int width = std::max(WINDOW_MIN_WIDTH, parse_saturating(geometry->width));
    const int height = std::max(WINDOW_MIN_HEIGHT, parse_saturating(geometry->height));
    return std::to_string(width) + "x" + std::to_string(height) + std::string(geometry->position);
}

std::string fit_geometry_to_screen(std::string_view geometry, int screen_width, int screen_height) {
    const std::optional<SavedGeometry> parts = match_geometry(geometry);
    if (!parts) return std::string(geometry);
    // The cap itself never drops below the minimum, so a screen 800 wide still allows 980.
    const int width = std::min(parse_saturating(parts->width), std::max(WINDOW_MIN_WIDTH, screen_width));
    const int height =
        std::min(parse_saturating(parts->height), std::max(WINDOW_MIN_HEIGHT, screen_height));
    return std::to_string(width) + "x" + std::to_string(height) + std::string(parts->position);
}

std::optional<int> height_to_fit_controls(int current_height, int requested_height,
                                          int screen_height, int minimum_height) {
    // With 800 requested, a screen of 900 and a minimum of 760, required is 824 and safe is 820: a
    // window 780 high is told to grow to 820, one of 820 gets nothing.
    const int required = std::max(minimum_height, requested_height + 24);
    const int safe = std::min(required, std::max(minimum_height, screen_height - 80));
    if (current_height >= safe) return std::nullopt;
    return safe;
}

WindowSize room_for_window(WindowSize usable_area) {
    return {usable_area.width - WINDOW_FRAME_ALLOWANCE.width,
            usable_area.height - WINDOW_FRAME_ALLOWANCE.height};
}

bool room_below_minimum(WindowSize room) {
    return room.width < WINDOW_MIN_WIDTH || room.height < WINDOW_MIN_HEIGHT;
}

WindowSize minimum_window_size(WindowSize room, WindowSize controls) {
    // The controls win over the room: with a room 900 wide, controls of 850 give 900, but controls
    // of 940 give 940.
    return {std::max(controls.width, std::min(WINDOW_MIN_WIDTH, room.width)),
            std::max(controls.height, std::min(WINDOW_MIN_HEIGHT, room.height))};
}

WindowSize size_within_room(WindowSize size, WindowSize room, WindowSize minimum) {
    // The minimum is applied last, so it holds even where the room is smaller.
    return {std::max(minimum.width, std::min(size.width, room.width)),
            std::max(minimum.height, std::min(size.height, room.height))};
}

}  // namespace vitrell
