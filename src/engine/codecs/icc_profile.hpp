#pragma once
// The check an embedded colour profile passes before it is carried to the output: a profile that
// fails it is left out, never an error, so a damaged block cannot fail the file or be copied on.

#include <cstdint>
#include <span>
#include <vector>

namespace vitrell {

// The profile's bytes when they hold an ICC profile whose header states exactly their size and
// carries the profile signature; empty otherwise.
[[nodiscard]] std::vector<uint8_t> usable_icc_profile(std::span<const uint8_t> embedded);

}  // namespace vitrell
