// The resolution an Exif block states: read from blocks built here byte by byte, and written by
// the program's own Exif writer so that it reads back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/codecs/exif.hpp"
#include "engine/codecs/exif_writer.hpp"

namespace vitrell {
namespace {

constexpr uint16_t SHORT = 3;
constexpr uint16_t RATIONAL = 5;
constexpr uint16_t X_RESOLUTION = 0x011A;
constexpr uint16_t Y_RESOLUTION = 0x011B;
constexpr uint16_t RESOLUTION_UNIT = 0x0128;

// A directory entry to be written by exif_block. Nothing checks the type against the tag, so tests
// can state a unit as RATIONAL or a resolution as SHORT.
struct Entry {
    uint16_t tag;
    uint16_t type;
    // SHORT: the value; RATIONAL: numerator and denominator, stored after the directory.
    uint32_t first;
    uint32_t second = 0;
};

// One directory holding the entries as given, in the byte order asked for.
std::vector<uint8_t> exif_block(bool little, bool prefix, const std::vector<Entry>& entries) {
    std::vector<uint8_t> bytes;
    // Offsets inside the block count from the byte-order mark, not from this prefix, so the
    // offsets below are the same with or without it.
    if (prefix) bytes = {'E', 'x', 'i', 'f', 0, 0};
    // Writes the lowest bytes of the value: 0x011A in two bytes is 1A 01 when little, 01 1A when
    // big.
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (little ? 8 * i : 8 * (size - 1 - i))));
    };
    bytes.push_back(little ? 'I' : 'M');
    bytes.push_back(little ? 'I' : 'M');
    put(42, 2);
    put(8, 4);
    put(uint32_t(entries.size()), 2);
    // Where the first fraction will land: 8 bytes of header, 2 of entry count, 12 per entry, 4 for
    // the next directory's offset. Two entries give 38, and the second fraction follows at 46.
    uint32_t fraction_at = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
    for (const Entry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(1, 4);
        if (entry.type == RATIONAL) {
            put(fraction_at, 4);
            fraction_at += 8;
        } else {
            // A SHORT fills the first two bytes of the four-byte value field in either byte order.
            // Writing it as one four-byte number would put it in the wrong half when big-endian.
            put(entry.first, 2);
            put(0, 2);
        }
    }
    put(0, 4);
    // Must visit the entries in the same order as the loop above, which has already handed out the
    // offsets.
    for (const Entry& entry : entries) {
        if (entry.type != RATIONAL) continue;
        put(entry.first, 4);
        put(entry.second, 4);
    }
    return bytes;
}

TEST(ExifResolution, ReadsBothFractionsInTheirUnitAndRefusesWhatSaysNothing) {
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
        std::optional<Resolution> expected;
    };
    const Entry x300{X_RESOLUTION, RATIONAL, 300, 1};
    // 600 / 4, so the reader has to divide; taking the numerator would give 600.
    const Entry y150{Y_RESOLUTION, RATIONAL, 600, 4};
    // One unusable part voids the whole resolution, even if the other fraction is good. Unit 1
    // states just a pixel shape: 300 by 150 is kept as unknown, while 300 by 300 says nothing and
    // gives no result. A missing unit means inches, but an unknown or mistyped one is refused.
    const std::vector<Case> cases = {
        {"little endian, inches", exif_block(true, false, {x300, y150, {RESOLUTION_UNIT, SHORT, 2}}),
         Resolution{300, 150, ResolutionUnit::inch}},
        {"big endian, JPEG prefix, centimetres", exif_block(false, true, {x300, y150, {RESOLUTION_UNIT, SHORT, 3}}),
         Resolution{300, 150, ResolutionUnit::centimetre}},
        {"no unit tag: inches", exif_block(true, false, {x300, y150}), Resolution{300, 150, ResolutionUnit::inch}},
        {"no absolute unit", exif_block(true, false, {x300, y150, {RESOLUTION_UNIT, SHORT, 1}}),
         Resolution{300, 150, ResolutionUnit::unknown}},
        {"fraction", exif_block(true, false, {{X_RESOLUTION, RATIONAL, 11811, 100}, {Y_RESOLUTION, RATIONAL, 72, 1}}),
         Resolution{118.11, 72, ResolutionUnit::inch}},
        {"no absolute unit, square pixels",
         exif_block(true, false, {x300, {Y_RESOLUTION, RATIONAL, 300, 1}, {RESOLUTION_UNIT, SHORT, 1}}), std::nullopt},
        {"unknown unit", exif_block(true, false, {x300, y150, {RESOLUTION_UNIT, SHORT, 4}}), std::nullopt},
        {"unit of the wrong type", exif_block(true, false, {x300, y150, {RESOLUTION_UNIT, RATIONAL, 2, 1}}),
         std::nullopt},
        {"zero denominator", exif_block(true, false, {x300, {Y_RESOLUTION, RATIONAL, 300, 0}}), std::nullopt},
        {"zero resolution", exif_block(true, false, {{X_RESOLUTION, RATIONAL, 0, 1}, y150}), std::nullopt},
        {"only across", exif_block(true, false, {x300}), std::nullopt},
        {"resolution as SHORT", exif_block(true, false, {{X_RESOLUTION, SHORT, 300}, y150}), std::nullopt},
        {"no resolution", exif_block(true, false, {{0x0112, SHORT, 6}}), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(exif_resolution(c.block), c.expected) << c.label;

    // Every way of cutting the block short, and a fraction placed beyond its end.
    const std::vector<uint8_t> whole = exif_block(true, false, {x300, y150});
    // The block has 54 bytes, and its last 8 are the vertical fraction. Even a cut of one byte
    // damages that fraction, so no shorter size may give a result.
    for (size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(exif_resolution(std::span(whole).first(size)), std::nullopt) << size;
    }
    std::vector<uint8_t> far = whole;
    // The entry starts at 10, after header and count, and its value field is 8 bytes in. The low
    // byte turns offset 38 into 240, past the 54 bytes.
    far[10 + 8] = 0xF0;  // the first entry's value offset
    EXPECT_EQ(exif_resolution(far), std::nullopt);
}

TEST(ExifWriter, WritesAResolutionThatReadsBackAndTheSoftwareAndNothingElse) {
    struct Case {
        Resolution written;
        Resolution read;
    };
    constexpr double LARGEST = std::numeric_limits<uint32_t>::max();
    // Values come back to four decimals: 72.123456 as 72.1235. 1e12 is held to the largest 32-bit
    // numerator, and 0.00001 is raised to 0.0001, because rounding it to 0 would make a resolution
    // the reader refuses.
    const Case cases[] = {
        {{300, 300, ResolutionUnit::inch}, {300, 300, ResolutionUnit::inch}},
        {{118.11, 47.2441, ResolutionUnit::centimetre}, {118.11, 47.2441, ResolutionUnit::centimetre}},
        {{72.123456, 3, ResolutionUnit::unknown}, {72.1235, 3, ResolutionUnit::unknown}},
        {{1e12, 0.00001, ResolutionUnit::inch}, {LARGEST, 0.0001, ResolutionUnit::inch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.written.x) + " x " + std::to_string(c.written.y));
        const std::vector<uint8_t> block = exif_for_output(c.written);
        const std::optional<Resolution> read = exif_resolution(block);
        ASSERT_TRUE(read.has_value());
        EXPECT_DOUBLE_EQ(read->x, c.read.x);
        EXPECT_DOUBLE_EQ(read->y, c.read.y);
        EXPECT_EQ(read->unit, c.read.unit);
        EXPECT_EQ(exif_orientation(block), std::nullopt);
        EXPECT_EQ(exif_software(block), "Vitrell");
        // The sum is 86 bytes; the last 8 are the name's seven letters and its closing NUL. An
        // extra tag would make the block longer.
        EXPECT_EQ(block.size(), 8u + 2 + 4 * 12 + 4 + 2 * 8 + 8) << "a header, four entries, two fractions, a name";
    }
}

TEST(ExifWriter, WithoutAResolutionNamesTheSoftwareAlone) {
    const std::vector<uint8_t> block = exif_for_output(std::nullopt);
    EXPECT_EQ(exif_software(block), "Vitrell");
    EXPECT_EQ(exif_resolution(block), std::nullopt);
    // 34 bytes: with no resolution there is no unit entry either.
    EXPECT_EQ(block.size(), 8u + 2 + 12 + 4 + 8) << "a header, one entry, a name";
}

}  // namespace
}  // namespace vitrell
