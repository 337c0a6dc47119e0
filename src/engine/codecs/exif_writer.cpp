#include "engine/codecs/exif_writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>

#include "engine/codecs/exif_tags.hpp"
#include "engine/codecs/own_mark.hpp"

namespace vitrell {

namespace {

using namespace exif_tags;

constexpr uint32_t DIRECTORY_AT = 8;  // right after the header

struct Fraction {
    uint32_t numerator;
    uint32_t denominator;
};

// A positive value to 1/10000, reduced; one too large for that is rounded to a whole number.
Fraction fraction_of(double value) {
    constexpr uint32_t DENOMINATOR = 10000;
    constexpr double LARGEST = std::numeric_limits<uint32_t>::max();
    const double scaled = std::round(value * DENOMINATOR);
    if (scaled > LARGEST) return {static_cast<uint32_t>(std::min(std::round(value), LARGEST)), 1};
    const uint32_t numerator = std::max<uint32_t>(1, static_cast<uint32_t>(scaled));
    const uint32_t common = std::gcd(numerator, DENOMINATOR);
    return {numerator / common, DENOMINATOR / common};
}

// TIFF's ResolutionUnit: 1 no absolute unit, 2 inch, 3 centimetre.
uint16_t unit_tag_value(ResolutionUnit unit) {
    switch (unit) {
        case ResolutionUnit::inch: return 2;
        case ResolutionUnit::centimetre: return 3;
        case ResolutionUnit::unknown: break;
    }
    return 1;
}

class LittleEndianWriter {
public:
    void put(uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value, int value_size) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        put(value, value_size);
        put(0, 4 - value_size);
    }
    void fraction(Fraction fraction) {
        put(fraction.numerator, 4);
        put(fraction.denominator, 4);
    }
    void text(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    std::vector<uint8_t> bytes() && { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> exif_for_output(const std::optional<Resolution>& resolution) {
    const uint16_t entries = resolution ? 4 : 1;
    // The values too long for an entry follow the directory (its count, entries and the zero next
    // directory offset): the two fractions, then the name with its closing NUL.
    const auto values_at = static_cast<uint32_t>(DIRECTORY_AT + 2 + entries * ENTRY_SIZE + 4);
    const uint32_t software_at = resolution ? values_at + 2 * 8 : values_at;
    const auto software_count = static_cast<uint32_t>(SOFTWARE_NAME.size() + 1);
    LittleEndianWriter out;
    out.put('I' | 'I' << 8, 2);
    out.put(42, 2);
    out.put(DIRECTORY_AT, 4);
    out.put(entries, 2);
    // In ascending tag order, as TIFF requires.
    if (resolution) {
        out.entry(X_RESOLUTION_TAG, RATIONAL_TYPE, 1, values_at, 4);
        out.entry(Y_RESOLUTION_TAG, RATIONAL_TYPE, 1, values_at + 8, 4);
        out.entry(RESOLUTION_UNIT_TAG, SHORT_TYPE, 1, unit_tag_value(resolution->unit), 2);
    }
    out.entry(SOFTWARE_TAG, ASCII_TYPE, software_count, software_at, 4);
    out.put(0, 4);  // no further directory
    if (resolution) {
        out.fraction(fraction_of(resolution->x));
        out.fraction(fraction_of(resolution->y));
    }
    out.text(SOFTWARE_NAME);
    return std::move(out).bytes();
}

}  // namespace vitrell
