#include "settings/window_geometry.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <regex>

#include "settings/app_config.hpp"

namespace vitrell {

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Digits only (the pattern guarantees it); a value too large for an int saturates.
int parse_saturating(const std::string& digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc::result_out_of_range ? INT_MAX : value;
}

}  // namespace

std::string clamp_window_geometry(std::optional<std::string_view> saved) {
    static const std::regex pattern(R"(^(\d+)x(\d+)([+-]\d+[+-]\d+)?$)");
    const std::string text(trim(saved.value_or("")));
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return std::string(DEFAULT_WINDOW_GEOMETRY);
    const int width = std::max(WINDOW_MIN_WIDTH, parse_saturating(match[1].str()));
    const int height = std::max(WINDOW_MIN_HEIGHT, parse_saturating(match[2].str()));
    return std::to_string(width) + "x" + std::to_string(height) + match[3].str();
}

std::optional<int> height_to_fit_controls(int current_height, int requested_height,
                                          int screen_height) {
    const int required = std::max(WINDOW_MIN_HEIGHT, requested_height + 24);
    const int safe = std::min(required, std::max(WINDOW_MIN_HEIGHT, screen_height - 80));
    if (current_height >= safe) return std::nullopt;
    return safe;
}

}  // namespace vitrell
