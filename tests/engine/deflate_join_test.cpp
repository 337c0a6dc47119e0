/*
 * Compresses pieces of data separately, passes each stream but the last through
 * make_deflate_stream_continue, and checks that the streams laid end to end inflate as one to the
 * data in order. The function edits the stream in place and is also given the size of the data
 * inside, which it must find to be true or throw. A last test checks that adler32_of_joined gets
 * the checksum of the whole from those of two pieces.
 */
#include "engine/codecs/deflate_join.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vitrell::testing {
namespace {

std::vector<uint8_t> raw_deflate(const std::vector<uint8_t>& data, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    // The bound is the largest size the compressor can need, so the call cannot fail for lack of
    // room; the second resize drops the unused tail.
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// Inflates a raw stream that must end exactly at its end; empty on any error.
std::vector<uint8_t> raw_inflate(const std::vector<uint8_t>& stream, size_t expected) {
    // The spare byte lets a stream that yields one byte too many decode and then fail the
    // comparison; a longer one fails for lack of space.
    std::vector<uint8_t> out(expected + 1);
    size_t in_used = 0;
    size_t out_size = 0;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const libdeflate_result result = libdeflate_deflate_decompress_ex(decompressor, stream.data(), stream.size(),
                                                                      out.data(), out.size(), &in_used, &out_size);
    libdeflate_free_decompressor(decompressor);
    // If an earlier part still had its final-block mark, the decoder would succeed there and stop.
    // The unread bytes give that away.
    if (result != LIBDEFLATE_SUCCESS || in_used != stream.size()) return {};
    out.resize(out_size);
    return out;
}

std::vector<uint8_t> text_like(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const std::string words[] = {"band ", "row ", "alpha ", "matte ", "\n", "0123 "};
    std::vector<uint8_t> data;
    while (data.size() < size) {
        const std::string& word = words[random() % 6];
        data.insert(data.end(), word.begin(), word.end());
    }
    // Whole words overshoot the size, so the last one is cut. With the same seed, a shorter result
    // is a prefix of a longer one.
    data.resize(size);
    return data;
}

std::vector<uint8_t> random_bytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    return data;
}

struct JoinCase {
    const char* name;
    std::vector<std::vector<uint8_t>> parts;
    int level;
};

// Parts that end with every kind of block (fixed, dynamic, stored), at many bit offsets, and
// streams of several blocks.
std::vector<JoinCase> join_cases() {
    // A stored block holds at most 65535 bytes, so 70000 bytes that do not compress cannot fit in
    // one.
    std::vector<JoinCase> cases = {
        {"single_bytes", {{'a'}, {'b'}, {'c'}}, 12},
        {"incompressible_parts", {random_bytes(70000, 1), random_bytes(3, 2), random_bytes(40000, 3)}, 10},
        {"many_blocks_each", {text_like(900000, 4), text_like(700000, 5)}, 6},
        {"mixed", {text_like(5000, 6), random_bytes(20000, 7), std::vector<uint8_t>(100000, 0), {1, 2}}, 10},
    };
    // Growing the first part byte by byte shifts the bit at which its stream ends. Size 48 gives
    // parts of 48, 144 and 7 bytes.
    for (size_t size = 1; size <= 48; ++size) {
        cases.push_back({"short_lengths", {text_like(size, 8), text_like(size * 3, 9), text_like(7, 10)}, 1});
    }
    return cases;
}

TEST(DeflateJoin, ContinuedStreamsInflateToTheirDataInOrder) {
    for (const JoinCase& c : join_cases()) {
        SCOPED_TRACE(std::string(c.name) + " first part " + std::to_string(c.parts.front().size()));
        std::vector<uint8_t> joined;
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            std::vector<uint8_t> stream = raw_deflate(c.parts[i], c.level);
            // The last stream stays as it is, since the joined stream still needs one final block
            // to end on.
            if (i + 1 < c.parts.size()) make_deflate_stream_continue(stream, c.parts[i].size());
            joined.insert(joined.end(), stream.begin(), stream.end());
            expected.insert(expected.end(), c.parts[i].begin(), c.parts[i].end());
        }
        EXPECT_EQ(raw_inflate(joined, expected.size()), expected);
    }
}

TEST(DeflateJoin, RefusesAStreamThatIsDamagedCutShortOrOfAnotherSize) {
    const std::vector<uint8_t> data = text_like(50000, 11);
    const std::vector<uint8_t> good = raw_deflate(data, 10);

    std::vector<uint8_t> wrong_size = good;
    EXPECT_THROW(make_deflate_stream_continue(wrong_size, data.size() - 1), std::runtime_error);

    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() / 2);
    EXPECT_THROW(make_deflate_stream_continue(cut, data.size()), std::runtime_error);

    std::vector<uint8_t> damaged = good;
    // Bits 1 and 2 of the first byte hold the block type, so setting both gives 3 whatever it was
    // before.
    damaged[0] |= 0x06;  // block type 3 is reserved
    EXPECT_THROW(make_deflate_stream_continue(damaged, data.size()), std::runtime_error);

    // Size 0 agrees with having no data, yet even empty data needs a block, so a stream of no
    // bytes is refused.
    std::vector<uint8_t> empty;
    EXPECT_THROW(make_deflate_stream_continue(empty, 0), std::runtime_error);
}

TEST(Adler32OfJoined, EqualsTheChecksumOfTheWholeForAnySplit) {
    const std::vector<uint8_t> data = text_like(200000, 5);
    const uint32_t whole = libdeflate_adler32(1, data.data(), data.size());
    // Empty pieces, single bytes, and a second piece longer than the modulus 65521.
    for (const size_t split : {size_t{0}, size_t{1}, size_t{65521}, size_t{100000}, data.size() - 1, data.size()}) {
        const uint32_t first = libdeflate_adler32(1, data.data(), split);
        // The second checksum starts afresh from 1, not from the first one, so the join needs the
        // second piece's length to combine them. At the last split that length is 0.
        const uint32_t second = libdeflate_adler32(1, data.data() + split, data.size() - split);
        EXPECT_EQ(adler32_of_joined(first, second, data.size() - split), whole) << "split at " << split;
    }
}

}  // namespace
}  // namespace vitrell::testing
