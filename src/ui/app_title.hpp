#pragma once
#include <string_view>

namespace vitrell {
// Product name, two blanks, the publisher's web address (a build setting).
inline constexpr std::string_view APP_TITLE = VITRELL_APP_TITLE;
}  // namespace vitrell
