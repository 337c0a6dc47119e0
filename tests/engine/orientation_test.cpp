/*
 * Checks turning an image upright and reading the Exif tag that says how. For the turning, an
 * image whose pixels name their own position goes through oriented, and its first row and column
 * are looked for along the sides the tag names. For the reading, small Exif blocks are built byte
 * by byte, some then damaged, and exif_orientation must give the orientation or nothing.
 */
#include "engine/image/orientation.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/codecs/exif.hpp"
#include "support/fixtures.hpp"

namespace vitrell {
namespace {

using testing::pixel_at;
using testing::Rgba8;
using testing::set_pixel;
using testing::solid_rgba;

// Each stored pixel carries its own position: red = x, green = y.
RgbaImage numbered(uint32_t width, uint32_t height) {
    RgbaImage image = solid_rgba(width, height, {});
    for (uint32_t y = 0; y < height; ++y) {
        // The casts wrap at 256, so positions stay distinct only up to 256 by 256 pixels.
        for (uint32_t x = 0; x < width; ++x) set_pixel(image, x, y, {uint8_t(x), uint8_t(y), 0, 255});
    }
    return image;
}

enum class Side { top, bottom, left, right };

// Where the shown image has a stored line: the line's pixels, in stored order.
std::vector<Rgba8> shown_line(const RgbaImage& image, Side side, bool reversed) {
    std::vector<Rgba8> line;
    const bool across = side == Side::top || side == Side::bottom;
    const uint32_t length = across ? image.width() : image.height();
    for (uint32_t i = 0; i < length; ++i) {
        // Reversed, the walk starts at the far end: with a length of 5, i = 0 reads position 4.
        // The other coordinate stays fixed on the chosen side.
        const uint32_t at = reversed ? length - 1 - i : i;
        const uint32_t x = across ? at : (side == Side::left ? 0 : image.width() - 1);
        const uint32_t y = across ? (side == Side::top ? 0 : image.height() - 1) : at;
        line.push_back(pixel_at(image, x, y));
    }
    return line;
}

TEST(Oriented, PutsTheStoredFirstRowAndColumnWhereTheTagSaysTheyAreSeen) {
    // The tag's definition: where the stored first row and first column are seen.
    struct Case {
        Orientation orientation;
        Side first_row;
        Side first_column;
    };
    const Case cases[] = {
        {Orientation::upright, Side::top, Side::left},
        {Orientation::mirrored, Side::top, Side::right},
        {Orientation::upside_down, Side::bottom, Side::right},
        {Orientation::mirrored_upside_down, Side::bottom, Side::left},
        {Orientation::transposed, Side::left, Side::top},
        {Orientation::turned_right, Side::right, Side::top},
        {Orientation::transversed, Side::right, Side::bottom},
        {Orientation::turned_left, Side::left, Side::bottom},
    };
    constexpr uint32_t WIDTH = 5;
    constexpr uint32_t HEIGHT = 3;
    const RgbaImage stored = numbered(WIDTH, HEIGHT);
    std::vector<Rgba8> first_row;
    std::vector<Rgba8> first_column;
    for (uint32_t x = 0; x < WIDTH; ++x) first_row.push_back(pixel_at(stored, x, 0));
    for (uint32_t y = 0; y < HEIGHT; ++y) first_column.push_back(pixel_at(stored, 0, y));

    for (const Case& c : cases) {
        // Each case turns its own copy, so stored remains the reference for the next one.
        const RgbaImage shown = oriented(stored.clone(), c.orientation);
        // A row seen as a column means that the sides are swapped: 5x3 is shown as 3x5.
        const bool quarter_turn = c.first_row == Side::left || c.first_row == Side::right;
        EXPECT_EQ(shown.width(), quarter_turn ? HEIGHT : WIDTH) << int(c.orientation);
        // The first row starts where the first column is seen, and the other way round.
        const bool row_reversed = c.first_column == Side::bottom || c.first_column == Side::right;
        // For turned_right the row is seen on the right and the column on top. The row reads
        // downwards from the top, unreversed; the column starts in the right corner, where the row
        // is, so it is read from right to left.
        const bool column_reversed = c.first_row == Side::bottom || c.first_row == Side::right;
        // Row and column together settle the corner and both directions, which tells all eight
        // orientations apart. Pixels outside these two lines are not compared.
        EXPECT_EQ(shown_line(shown, c.first_row, row_reversed), first_row) << int(c.orientation);
        EXPECT_EQ(shown_line(shown, c.first_column, column_reversed), first_column) << int(c.orientation);
    }
}

// A minimal Exif block: optional prefix, byte order, one directory with the given entries.
std::vector<uint8_t> exif_block(bool little, bool prefix, std::vector<std::array<uint16_t, 3>> entries) {
    std::vector<uint8_t> bytes;
    if (prefix) bytes = {'E', 'x', 'i', 'f', 0, 0};
    // The directory offset counts from the byte order mark, not from the prefix, so the size check
    // leaves the prefix out.
    const size_t base = bytes.size();
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            // Written in two bytes, 0x0112 becomes 12 01 in little endian and 01 12 in big endian.
            const int shift = little ? 8 * i : 8 * (size - 1 - i);
            bytes.push_back(uint8_t(value >> shift));
        }
    };
    bytes.push_back(little ? 'I' : 'M');
    bytes.push_back(little ? 'I' : 'M');
    put(42, 2);
    // The directory follows directly after the header of 2 + 2 + 4 bytes, hence offset 8.
    put(8, 4);
    put(uint32_t(entries.size()), 2);
    for (const auto& [tag, type, value] : entries) {
        put(tag, 2);
        put(type, 2);
        // The count is one value. A 16-bit value fills the first half of the four-byte value field
        // in either byte order; the two zero bytes after it pad the entry to 12 bytes.
        put(1, 4);
        put(value, 2);
        put(0, 2);
    }
    // Offset 0 ends the chain of directories.
    put(0, 4);
    EXPECT_EQ(bytes.size() - base, 8 + 2 + entries.size() * 12 + 4);
    return bytes;
}

TEST(ExifOrientation, ReadsTheTagInEitherByteOrderAndRefusesWhatIsNotThere) {
    constexpr uint16_t SHORT = 3;
    constexpr uint16_t LONG = 4;
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
        std::optional<Orientation> expected;
    };
    // The LONG entry is little endian, so its four value bytes still read as 6 and only the type
    // gives a reason to refuse it.
    std::vector<Case> cases = {
        {"little endian, JPEG prefix", exif_block(true, true, {{0x0112, SHORT, 6}}), Orientation::turned_right},
        {"big endian, no prefix", exif_block(false, false, {{0x0112, SHORT, 8}}), Orientation::turned_left},
        {"after other tags", exif_block(false, true, {{0x010F, SHORT, 1}, {0x0112, SHORT, 3}}),
         Orientation::upside_down},
        {"no orientation tag", exif_block(true, true, {{0x010F, SHORT, 6}}), std::nullopt},
        {"value out of range", exif_block(true, true, {{0x0112, SHORT, 9}}), std::nullopt},
        {"value zero", exif_block(true, true, {{0x0112, SHORT, 0}}), std::nullopt},
        {"wrong type", exif_block(true, true, {{0x0112, LONG, 6}}), std::nullopt},
        {"empty", {}, std::nullopt},
        {"not TIFF", {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 42, 0, 0, 0, 8}, std::nullopt},
    };
    // Cut short inside the orientation entry.
    std::vector<uint8_t> cut = exif_block(true, true, {{0x0112, SHORT, 6}});
    // Prefix, header, entry count and 9 of the entry's 12 bytes remain. The cut falls inside the
    // value: its low byte, 6, is still there, its high byte is gone.
    cut.resize(6 + 8 + 2 + 9);
    cases.push_back({"cut short", cut, std::nullopt});
    // A directory offset far beyond the block.
    std::vector<uint8_t> far = exif_block(true, false, {{0x0112, SHORT, 6}});
    // Without a prefix, bytes 4 to 7 hold the directory offset. Little endian, 8 becomes
    // 0x7F0000FF, which is still positive as a signed 32-bit number.
    far[4] = 0xFF;
    far[7] = 0x7F;
    cases.push_back({"directory beyond the end", far, std::nullopt});

    for (const Case& c : cases) EXPECT_EQ(exif_orientation(c.block), c.expected) << c.label;
}

}  // namespace
}  // namespace vitrell
