#pragma once
// The check an embedded colour profile passes before it is carried to the output: a profile that
// fails it is left out, never an error, so a damaged block cannot fail the file or be copied on.
// The metadata says that one was left out and why, for the log.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image/image_metadata.hpp"

namespace vitrell {

// The most any source's profile may hold: what a JPEG's APP2 segments can carry (255 of 65519
// bytes each), so that every output format takes every profile kept.
inline constexpr size_t LARGEST_ICC_PROFILE = size_t{255} * 65519;

// Keeps `embedded` as the metadata's profile when it holds an ICC profile whose header states
// exactly its size and carries the profile signature, describes RGB colour (every output is RGB:
// a grey or CMYK profile would misdescribe it) and is no larger than LARGEST_ICC_PROFILE.
// Otherwise notes the profile as dropped. An empty `embedded` is no profile and changes nothing.
void keep_icc_profile(ImageMetadata& metadata, std::span<const uint8_t> embedded);

}  // namespace vitrell
