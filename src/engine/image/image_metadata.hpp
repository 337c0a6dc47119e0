#pragma once
// What a source says about its pixels beyond their values, carried through to the output so a
// result prints at the source's size and shows the source's colours: the resolution and the ICC
// colour profile.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/image/orientation.hpp"

namespace vitrell {

enum class ResolutionUnit : uint8_t {
    unknown,  // the two numbers give only the pixels' aspect ratio
    inch,
    centimetre,
};

// Pixels per unit across (x) and down (y), in the unit the source used, so a value round-trips
// through a format that uses the same unit.
struct Resolution {
    double x = 0;
    double y = 0;
    ResolutionUnit unit = ResolutionUnit::unknown;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// Why a source's colour profile is not carried to its output.
enum class DroppedProfile : uint8_t {
    none,                // carried, or the source has none
    other_colour_space,  // grey, CMYK or another space: every output is RGB
    unusable,            // damaged, or larger than any output format can hold
};

// A resolution from a file's numbers; nothing unless both are positive and finite. Without a unit,
// equal numbers (square pixels, every encoder's default) say nothing and give nothing too.
[[nodiscard]] std::optional<Resolution> resolution_of(double x, double y, ResolutionUnit unit);

struct ImageMetadata {
    std::optional<Resolution> resolution;
    std::vector<uint8_t> icc_profile;  // the profile's bytes as embedded; empty when there is none
    DroppedProfile dropped_profile = DroppedProfile::none;  // a profile the source had, left out
    friend bool operator==(const ImageMetadata&, const ImageMetadata&) = default;
};

// The metadata of the raster turned upright: a quarter turn swaps the resolution across and down.
[[nodiscard]] ImageMetadata oriented(ImageMetadata metadata, Orientation orientation);

}  // namespace vitrell
