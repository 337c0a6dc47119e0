/*
 * Exercises both directions of the PNG image data code: rows wrapped into IDAT chunks by
 * feed_as_stored_idat_chunks, and a file's IDAT data inflated by inflate_png_image_data, which
 * hands back either all rows or nothing. The helpers walk the chunks, check their CRCs and unpack
 * the joined stream with zlib, so the results are held against zlib's own reading. A refusal here
 * is an expected answer: it leaves the file to the streaming reader. The last test changes the
 * pixel limit that other tests share, so it has to put it back.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/codecs/png_image_data.hpp"
#include "engine/image/image_limits.hpp"
#include "png_damage_cases.hpp"
#include "support/fixtures.hpp"

namespace vitrell {
namespace {

using testing::as_bytes;

// Each byte goes through uint8_t first, since a char of 0x80 or more may be negative and would set
// all the higher bits. The bytes 00 00 02 01 give 513.
uint32_t be32_at(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The data of every IDAT chunk in `bytes` (a file or a run of chunks from `offset` on), joined;
// every chunk's CRC is checked on the way.
std::string idat_data(const std::string& bytes, size_t offset) {
    std::string joined;
    // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC. The length itself is
    // believed, so the input must consist of whole chunks.
    while (offset + 12 <= bytes.size()) {
        const uint32_t length = be32_at(bytes, offset);
        // Type and data are taken together because the CRC covers both, but not the length before
        // them.
        const std::string typed = bytes.substr(offset + 4, 4 + length);
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())),
                  be32_at(bytes, offset + 8 + length));
        if (typed.compare(0, 4, "IDAT") == 0) joined += typed.substr(4);
        offset += 12 + length;
    }
    EXPECT_EQ(offset, bytes.size());
    return joined;
}

// The buffer has one byte to spare, so a stream with one byte too many comes back longer and fails
// the caller's comparison; a still longer one makes uncompress report an error.
std::string inflated_with_zlib(const std::string& stream, size_t size) {
    std::string out(size + 1, '\0');
    uLongf out_size = static_cast<uLongf>(out.size());
    EXPECT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(out.data()), &out_size,
                               reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())));
    out.resize(out_size);
    return out;
}

TEST(PngImageData, StoredChunksCarryTheRowsAsOneZlibStream) {
    std::mt19937 random(5);
    // Around the 65535-byte limit of a stored block, several blocks, and enough for the rows fed
    // to be given back on the way.
    for (size_t size : {size_t{1}, size_t{65535}, size_t{65536}, size_t{200000}, size_t{20} << 20}) {
        SCOPED_TRACE(size);
        std::string rows(size, '\0');
        for (char& byte : rows) byte = static_cast<char>(random());
        // The feeder gets a copy, since it may give rows back while it runs and the comparison
        // needs them whole.
        ByteBuffer buffer(size);
        std::memcpy(buffer.data(), rows.data(), size);
        std::string chunks;
        const bool fed = feed_as_stored_idat_chunks(buffer, [&](std::span<const uint8_t> piece) {
            chunks.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return true;
        });
        EXPECT_TRUE(fed);
        EXPECT_EQ(inflated_with_zlib(idat_data(chunks, 0), size), rows);
        // For 65536 bytes the bound is 65633, which leaves 97 bytes for chunk framing, block
        // headers and the checksum.
        EXPECT_LT(chunks.size(), size + size / 1000 + 32);  // stored, not expanded
    }
}

TEST(PngImageData, FeedingStopsWhenTheReaderRefuses) {
    ByteBuffer rows(300000);
    std::memset(rows.data(), 'x', rows.size);
    int calls = 0;
    // The fourth call is the first to return false, and no fifth may follow. At 300000 bytes the
    // rows need at least five stored blocks, so data is left when feeding stops.
    EXPECT_FALSE(feed_as_stored_idat_chunks(rows, [&](std::span<const uint8_t>) { return ++calls < 4; }));
    EXPECT_EQ(calls, 4);
}

TEST(PngImageData, OnlyIntactDataOfTheRightSizeIsInflatedAtOnce) {
    const RgbaImage image = testing::repetitive_image();
    const std::string rows = testing::unfiltered_rows(image, testing::SIDE);
    for (const testing::DamageCase& c : testing::damage_cases(image)) {
        SCOPED_TRACE(c.name);
        const std::optional<InflatedImageData> inflated = inflate_png_image_data(as_bytes(c.file));
        ASSERT_EQ(inflated.has_value(), c.inflated_at_once);
        if (!inflated) continue;
        ASSERT_EQ(inflated->rows.size, rows.size());
        EXPECT_EQ(0, std::memcmp(inflated->rows.data(), rows.data(), rows.size()));
        // The run of IDAT chunks is exactly what the offsets enclose.
        const std::string run = c.file.substr(inflated->idat_begin, inflated->idat_end - inflated->idat_begin);
        // idat_begin points at the first chunk's length field, which puts the type 4 bytes further
        // on.
        EXPECT_EQ(run.compare(4, 4, "IDAT"), 0);
        EXPECT_EQ(inflated_with_zlib(idat_data(run, 0), rows.size()), rows);
        // idat_end lies just past the last IDAT's CRC; another IDAT there would mean the run was
        // cut short.
        const size_t next = inflated->idat_end;
        EXPECT_TRUE(next == c.file.size() || c.file.compare(next + 4, 4, "IDAT") != 0);
    }
}

TEST(PngImageData, FilesTheStreamingReaderMustJudgeAreLeftToIt) {
    const RgbaImage image = testing::pattern_rgba(40, 30);
    const std::string png = testing::make_png(image);
    std::string bad_ihdr_crc = png;
    // Signature (8), length (4), type (4) and IHDR data (13) put the CRC at bytes 29 to 32 and the
    // next chunk at 33, where the cases below cut.
    bad_ihdr_crc[29] = static_cast<char>(bad_ihdr_crc[29] ^ 1);
    const std::string signature = png.substr(0, 8);
    const std::string after_ihdr = png.substr(33);
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"interlaced", testing::make_png(testing::PngSpec{.width = 40, .height = 30, .interlaced = true,
                                                          .samples = testing::rgba_samples(image)})},
        {"IHDR CRC", bad_ihdr_crc},
        {"RGBA at 4 bits", signature + testing::png_ihdr(40, 30, 4, 6) + after_ihdr},
        {"colour type 5", signature + testing::png_ihdr(40, 30, 8, 5) + after_ihdr},
        // A few kilobytes of deflate data can never inflate to 160 megabytes.
        {"claims more than the data can hold", testing::with_png_size(png, 40, 1000000)},
        {"no IDAT", png.substr(0, 33) + testing::png_chunk("IEND", "")},
        {"cut inside the IDAT run", png.substr(0, png.size() - 20)},
        {"not a PNG", "GIF89a" + png},
    };
    // The unchanged file must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(inflate_png_image_data(as_bytes(png)).has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(inflate_png_image_data(as_bytes(c.file)).has_value());
    }
}

// A stream too large to be joined for libdeflate goes through zlib chunk by chunk, with the same
// judgement of what is intact.
TEST(PngImageData, ALargeStreamInManyChunksIsInflatedChunkByChunk) {
    constexpr uint32_t width = 2048;
    constexpr uint32_t height = 2100;  // noise rows of 17 MB: more than is ever joined
    constexpr size_t row_bytes = 1 + width * 4;
    std::string rows(height * row_bytes, '\0');
    std::mt19937 random(9);
    for (size_t at = 0; at < rows.size(); ++at) {
        // The first byte of each row stays 0, filter type None; a random value there could name no
        // filter at all.
        if (at % row_bytes != 0) rows[at] = static_cast<char>(random());
    }
    const std::string stream = testing::zlib_stream(rows);
    const std::string head = std::string("\x89PNG\r\n\x1a\n", 8) + testing::png_ihdr(width, height, 8, 6);
    const auto file_with = [&](const std::string& data) {
        std::string file = head;
        for (size_t at = 0; at < data.size(); at += 65536) file += testing::png_chunk("IDAT", data.substr(at, 65536));
        return file + testing::png_chunk("IEND", "");
    };
    std::string flipped = stream;
    // The bit is flipped before the stream is cut into chunks, so the chunk CRCs match the changed
    // data and only the zlib stream can reveal it.
    flipped[stream.size() / 2] = static_cast<char>(flipped[stream.size() / 2] ^ 0x10);
    // The last two cases still carry every row: one has five bytes too many, the other lacks three
    // of the four Adler-32 bytes. Complete rows alone are not enough.
    const struct {
        const char* name;
        std::string file;
        bool inflated;
    } cases[] = {
        {"intact", file_with(stream), true},
        {"a byte changed inside the stream", file_with(flipped), false},
        {"data after the stream's end", file_with(stream + "extra"), false},
        {"the stream's last bytes missing", file_with(stream.substr(0, stream.size() - 3)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InflatedImageData> inflated = inflate_png_image_data(as_bytes(c.file));
        ASSERT_EQ(inflated.has_value(), c.inflated);
        if (inflated) {
            ASSERT_EQ(inflated->rows.size, rows.size());
            EXPECT_EQ(0, std::memcmp(inflated->rows.data(), rows.data(), rows.size()));
        }
    }
}

TEST(PngImageData, ASizeBeyondTheImageLimitIsLeftToTheStreamingReader) {
    const std::string png = testing::make_png(testing::pattern_rgba(40, 30));
    // One pixel below the 1200 the image has.
    set_max_image_pixels(40 * 30 - 1);
    const bool inflated = inflate_png_image_data(as_bytes(png)).has_value();
    // The limit outlives this test, so it is reset before the result is judged.
    set_max_image_pixels(0);
    EXPECT_FALSE(inflated);
}

}  // namespace
}  // namespace vitrell
