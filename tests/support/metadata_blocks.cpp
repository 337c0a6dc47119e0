/*
 * Builds metadata blocks byte by byte: a TIFF block with one orientation entry, and an ICC profile
 * whose single text tag grows to reach a wanted size. Both come back as raw bytes in a
 * std::string. The profile is written front to back, so a field's offset depends on everything
 * appended before it.
 */
#include <algorithm>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

void append_be32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

}  // namespace

std::string exif_with_orientation(int orientation, bool prefixed) {
    // Only the 16-bit range is checked, so values outside EXIF's 1 to 8 pass too.
    if (orientation < 0 || orientation > 0xFFFF) throw std::invalid_argument("exif_with_orientation: not a SHORT");
    const char block[] = {'I', 'I', 42, 0, 8, 0, 0, 0,                  // TIFF header, directory at 8
                          1, 0,                                         // one entry
                          0x12, 0x01, 3, 0, 1, 0, 0, 0,                 // 0x0112 SHORT x1
                          static_cast<char>(orientation & 0xFF), static_cast<char>(orientation >> 8), 0, 0,
                          0, 0, 0, 0};                                  // no next directory
    // The explicit length keeps the two zero bytes, which would otherwise end the literal.
    return (prefixed ? std::string("Exif\0\0", 6) : std::string()) + std::string(block, sizeof block);
}

std::string make_icc_profile(size_t size, uint8_t seed) {
    constexpr size_t TAG_AT = 128 + 4 + 12;  // header, tag count, one tag entry
    constexpr size_t TEXT_HEADER = 8;        // 'text' and four reserved bytes
    // A size below 154 counts as 154, which leaves one letter and its terminator. The total is
    // then rounded up to a multiple of four: 200 stays 200, 201 becomes 204, 0 becomes 156.
    const size_t text_size = std::max<size_t>(size, TAG_AT + TEXT_HEADER + 2) - TAG_AT - TEXT_HEADER;
    std::string text;
    for (size_t i = 0; i + 1 < text_size; ++i) text += static_cast<char>('A' + (seed + i) % 26);
    text += '\0';
    const size_t total = (TAG_AT + TEXT_HEADER + text.size() + 3) / 4 * 4;

    std::string profile;
    append_be32(profile, static_cast<uint32_t>(total));
    append_be32(profile, 0);           // preferred CMM
    append_be32(profile, 0x02100000);  // version 2.1
    profile += "mntrRGB XYZ ";
    profile += std::string("\x07\xE8\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12);  // 2024-01-01
    profile += "acsp";
    // Forty bytes are written so far, so this adds 28 zeros and the white point starts at offset
    // 68.
    profile += std::string(64 - profile.size() + 4, '\0');  // platform .. attributes, intent 0 (perceptual)
    append_be32(profile, 0x0000F6D6);  // D50 white of the connection space
    append_be32(profile, 0x00010000);
    append_be32(profile, 0x0000D32D);
    profile += std::string(128 - profile.size(), '\0');
    append_be32(profile, 1);
    profile += "cprt";
    append_be32(profile, TAG_AT);
    append_be32(profile, static_cast<uint32_t>(TEXT_HEADER + text.size()));
    profile += std::string("text\0\0\0\0", 8);
    profile += text;
    profile += std::string(total - profile.size(), '\0');
    return profile;
}

}  // namespace vitrell::testing
