#pragma once
// Random text for names of temporary files and folders, so that concurrent writers never collide.

#include <cstddef>
#include <string>
#include <string_view>

namespace vitrell {

inline constexpr size_t RANDOM_TOKEN_LENGTH = 12;

// RANDOM_TOKEN_LENGTH lower-case hexadecimal digits.
std::string random_token();

// Whether `text` has the form of random_token()'s result.
[[nodiscard]] bool is_random_token(std::string_view text);

}  // namespace vitrell
