/*
 * Assembles BMP files byte by byte, so that tests can also build header variants and field values
 * an encoder would not write. The info or core header comes first, then loose colour masks, the
 * palette and the pixel data, and the 14-byte file header is put in front once the sizes are
 * known. Fields are copied from the recipe without checking that they agree with each other.
 */
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

// BMP numbers are little-endian; shifting puts the low byte first whatever the byte order of the
// host.
void put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Counts masks, not bytes. Later headers hold their masks inside, so counting them here too would
// write them twice and shift the palette.
uint32_t masks_after_header(const BmpSpec& recipe) {
    if (recipe.header != BmpHeader::Info) return 0;
    if (recipe.compression == BMP_BITFIELDS) return 3;
    if (recipe.compression == BMP_ALPHABITFIELDS) return 4;
    return 0;
}

std::string info_header(const BmpSpec& recipe) {
    const auto size = static_cast<uint32_t>(recipe.header);
    std::string header;
    put32(header, size);
    put32(header, static_cast<uint32_t>(recipe.width));
    // A negative height keeps its two's complement bits, which is how a top-down image is marked:
    // -2 is stored as 0xFFFFFFFE.
    put32(header, static_cast<uint32_t>(recipe.height));
    put16(header, 1);
    put16(header, recipe.bits);
    put32(header, recipe.compression);
    put32(header, static_cast<uint32_t>(recipe.pixels.size()));
    put32(header, 2835);  // 72 dpi
    put32(header, 2835);
    put32(header, recipe.colors_used);
    put32(header, 0);
    // V2 adds the colour masks, V3 the alpha mask; OS/2 and V4/V5 tails stay zero.
    const bool has_masks = recipe.header == BmpHeader::V2 || recipe.header == BmpHeader::V3 ||
                           recipe.header == BmpHeader::V4 || recipe.header == BmpHeader::V5;
    // The size check ends the loop at the header's own length. The fields so far take 40 bytes, so
    // V2 (52) has space for three masks and V3 (56) for all four.
    for (int i = 0; i < 4 && has_masks && header.size() < size; ++i) put32(header, recipe.masks[i]);
    header.resize(size, '\0');
    return header;
}

std::string core_header(const BmpSpec& recipe) {
    std::string header;
    put32(header, 12);
    put16(header, static_cast<uint16_t>(recipe.width));
    // The core header has no sign to mark top-down rows, so only the magnitude is stored.
    put16(header, static_cast<uint16_t>(recipe.height < 0 ? -recipe.height : recipe.height));
    put16(header, 1);
    put16(header, recipe.bits);
    return header;
}

}  // namespace

std::string make_bmp(const BmpSpec& recipe) {
    std::string body = recipe.header == BmpHeader::Core ? core_header(recipe) : info_header(recipe);
    for (uint32_t i = 0; i < masks_after_header(recipe); ++i) put32(body, recipe.masks[i]);
    for (const Rgba8& entry : recipe.palette) {
        body += static_cast<char>(entry.b);
        body += static_cast<char>(entry.g);
        body += static_cast<char>(entry.r);
        // Core palette entries are three bytes long; the other headers use four, the last one
        // reserved.
        if (recipe.header != BmpHeader::Core) body += '\0';
    }
    std::string file = "BM";
    // The 14 bytes are "BM" and three 32-bit fields. An Info header with no palette and 4 bytes of
    // pixels gives a file size of 58 and a pixel offset of 54.
    put32(file, static_cast<uint32_t>(14 + body.size() + recipe.pixels.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + body.size()));
    return file + body + recipe.pixels;
}

std::string pack_bmp_rows(uint32_t width, uint16_t bits, const std::vector<uint32_t>& values) {
    if (width == 0 || values.size() % width != 0) throw std::invalid_argument("pack_bmp_rows: ragged rows");
    // Rounds the row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes with 3 of padding.
    const size_t stride = (size_t{width} * bits + 31) / 32 * 4;
    std::string out;
    for (size_t first = 0; first < values.size(); first += width) {
        std::string row(stride, '\0');
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t value = values[first + x];
            if (bits < 8) {
                const size_t bit = size_t{x} * bits;
                // The leftmost pixel takes the highest bits. With 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0. Values are not masked, so they must fit in `bits` or they
                // spill into a neighbour.
                row[bit / 8] = static_cast<char>(row[bit / 8] | (value << (8 - bits - bit % 8)));
            } else if (bits == 24) {
                row[x * 3] = static_cast<char>(value & 0xFF);  // blue first
                row[x * 3 + 1] = static_cast<char>((value >> 8) & 0xFF);
                row[x * 3 + 2] = static_cast<char>((value >> 16) & 0xFF);
            } else {
                for (int byte = 0; byte < bits / 8; ++byte) {
                    row[x * (bits / 8) + byte] = static_cast<char>((value >> (8 * byte)) & 0xFF);
                }
            }
        }
        out += row;
    }
    return out;
}

}  // namespace vitrell::testing
