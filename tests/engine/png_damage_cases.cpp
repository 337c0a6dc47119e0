/*
 * Builds PNG files in memory, whole and damaged, each with the outcome expected from decoding it.
 * Pixel rows become a zlib stream, the stream is split into IDAT chunks, and the chunks are framed
 * by signature, IHDR and ending. Where a case does its damage matters: a change to the stream
 * before it is wrapped leaves the chunk CRCs matching, while a change to the finished file breaks
 * a CRC.
 */
#include "png_damage_cases.hpp"

#include <zlib.h>

#include <random>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

// IHDR is 4 bytes of length, 4 of type, 13 of data and 4 of CRC.
constexpr size_t SIGNATURE_AND_IHDR_BYTES = 8 + 25;

std::string be32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

}  // namespace

// The three closing zeros are the compression method, the filter method and no interlacing.
std::string png_ihdr(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type) {
    return png_chunk("IHDR", be32(width) + be32(height) + std::string{static_cast<char>(bit_depth),
                                                                      static_cast<char>(color_type), 0, 0, 0});
}

// Each row starts with filter byte 0, meaning the bytes are stored as they are. Asking for more
// rows than the image has starts again from the top: with 128 rows, row 128 repeats row 0.
std::string unfiltered_rows(const RgbaImage& image, uint32_t rows) {
    std::string data;
    for (uint32_t y = 0; y < rows; ++y) {
        data += '\0';
        data.append(reinterpret_cast<const char*>(image.row(y % image.height())), image.row_bytes());
    }
    return data;
}

std::string zlib_stream(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string stream(size, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    if (result != Z_OK) throw std::runtime_error("compress2 failed");
    // compressBound gave the worst case, and compress2 has put the real length into size. Without
    // the cut, zeros would trail the stream.
    stream.resize(size);
    return stream;
}

std::string png_with_stream(const std::string& stream, size_t idat_size) {
    return png_with_stream(stream, idat_size, png_chunk("IEND", ""));
}

// Splits the stream in order, the last chunk taking the rest: 250 bytes at 100 give 100, 100 and
// 50. The header declares SIDE x SIDE in 8-bit RGBA whatever the stream holds. idat_size must not
// be 0, or the loop would not advance.
std::string png_with_stream(const std::string& stream, size_t idat_size, const std::string& after_idat) {
    std::string png = "\x89PNG\r\n\x1A\n";
    png += png_ihdr(SIDE, SIDE, 8, 6);
    for (size_t at = 0; at < stream.size(); at += idat_size) png += png_chunk("IDAT", stream.substr(at, idat_size));
    return png + after_idat;
}

RgbaImage repetitive_image() {
    RgbaImage image(SIDE, SIDE);
    std::mt19937 random(3);
    for (uint32_t y = 0; y < SIDE; ++y) {
        for (uint32_t x = 0; x < SIDE; ++x) {
            // Broad flat steps with a little noise in every fourth row compress well through
            // matches with earlier rows. The fixed seed gives the same image each time.
            const auto shade = static_cast<uint8_t>(x / 16 * 30 + (y % 4 == 0 ? random() % 4 : 0));
            set_pixel(image, x, y, {shade, static_cast<uint8_t>(255 - shade), 90, 255});
        }
    }
    return image;
}

std::vector<DamageCase> damage_cases(const RgbaImage& image) {
    const std::string rows = unfiltered_rows(image, SIDE);
    const std::string stream = zlib_stream(rows);
    const std::string iend = png_chunk("IEND", "");
    std::vector<DamageCase> cases;
    cases.push_back({"one IDAT", png_with_stream(stream, stream.size()), SIDE, std::nullopt, true});
    cases.push_back({"many small IDATs", png_with_stream(stream, 100), SIDE, std::nullopt, true});
    // The first call ends in the empty IDAT instead of IEND; the second loses its signature and
    // IHDR, so its chunks continue the same file.
    cases.push_back({"an empty IDAT between the others",
                     png_with_stream(stream.substr(0, 300), 300, png_chunk("IDAT", "")) +
                         png_with_stream(stream.substr(300), 1000).substr(SIGNATURE_AND_IHDR_BYTES),
                     SIDE, std::nullopt, true});
    cases.push_back({"no IEND", png_with_stream(stream, 1000, ""), SIDE, std::nullopt, true});
    cases.push_back({"bytes after IEND", png_with_stream(stream, 1000, iend + "trailing garbage"), SIDE, std::nullopt, true});
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end.
    cases.push_back({"an ancillary chunk after the last IDAT",
                     png_with_stream(stream, 1000, png_chunk("tEXt", std::string("a\0b", 3)) + iend), SIDE,
                     std::nullopt, true});
    // The stream holds 40 rows: the first 40 decode, 88 never arrive.
    cases.push_back({"data for fewer rows", png_with_stream(zlib_stream(rows.substr(0, 40 * SIDE_ROW_BYTES)), 1000), 40,
                     Truncation{88, false}, false});
    cases.push_back({"data for one row more", png_with_stream(zlib_stream(unfiltered_rows(image, SIDE + 1)), 1000),
                     SIDE, std::nullopt, false});
    // The last four bytes of a zlib stream are its checksum, so the compressed rows themselves
    // stay intact.
    std::string bad_adler = stream;
    bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
    // zlib reports the mismatch before libpng has the last row.
    cases.push_back({"bad Adler-32", png_with_stream(bad_adler, 1000), SIDE - 1, Truncation{1, false}, false});
    std::string bad_header = stream;
    bad_header[1] = static_cast<char>(bad_header[1] ^ 1);  // the header check fails
    cases.push_back({"bad zlib header", png_with_stream(bad_header, 1000), 0, std::nullopt, false});
    std::string small_window = stream;  // claims a 256-byte window, but matches reach a row (513 bytes) back
    small_window[0] = 0x08;
    const int flags = small_window[1] & 0xC0;
    // The two header bytes, read as one number, must be divisible by 31. With flags 0xC0, 2240
    // leaves 8, so 23 is added and 2263 is 73 * 31. The outer remainder adds 0, not 31, when
    // nothing is missing. The header thus passes and only the window is wrong.
    small_window[1] = static_cast<char>(flags + (31 - (0x08 * 256 + flags) % 31) % 31);
    cases.push_back({"zlib window too small", png_with_stream(small_window, 1000), PARTIAL, {}, false});
    std::string corrupt_middle = stream;
    for (size_t i = stream.size() / 2; i < stream.size() / 2 + 16; ++i) corrupt_middle[i] = '\xFF';
    cases.push_back({"deflate data broken halfway", png_with_stream(corrupt_middle, 1000), PARTIAL, {}, false});
    std::string last_crc = png_with_stream(stream, 1000);
    // The IEND chunk is last, so the byte just before it ends the last IDAT's CRC.
    last_crc[last_crc.size() - iend.size() - 1] ^= 1;
    cases.push_back({"bad CRC on the last IDAT", last_crc, SIDE, std::nullopt, false});
    std::string first_crc = png_with_stream(stream, 1000);
    // Length, type and CRC add 12 bytes to the 1000 of data. This relies on the stream being at
    // least 1000 bytes long.
    first_crc[SIGNATURE_AND_IHDR_BYTES + 12 + 1000 - 1] ^= 1;  // the CRC's last byte
    cases.push_back({"bad CRC on the first IDAT", first_crc, PARTIAL, {}, false});
    // PNG requires IDAT chunks to follow one another directly; here the stream is complete but
    // interrupted after 1000 bytes.
    cases.push_back({"IDATs parted by another chunk",
                     png_with_stream(stream.substr(0, 1000), 1000, png_chunk("tEXt", std::string("a\0b", 3))) +
                         png_with_stream(stream.substr(1000), 1000).substr(SIGNATURE_AND_IHDR_BYTES),
                     PARTIAL, {}, false});
    return cases;
}

}  // namespace vitrell::testing
