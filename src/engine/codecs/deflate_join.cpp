#include "engine/codecs/deflate_join.hpp"

#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/codecs/zlib_inflater.hpp"

namespace vitrell {

namespace {

[[noreturn]] void fail_walk() { throw std::runtime_error("deflate 数据流无法拼接"); }

bool bit_at(const std::vector<uint8_t>& bytes, uint64_t bit) {
    return ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
}

}  // namespace

void make_deflate_stream_continue(std::vector<uint8_t>& stream, size_t inflated_size) {
    if (stream.empty() || stream.size() > std::numeric_limits<uInt>::max()) fail_walk();
    ZlibInflater inflater(-MAX_WBITS);
    z_stream& z = inflater.get();
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    const auto sink = std::make_unique<uint8_t[]>(1 << 16);
    uint64_t inflated = 0;

    // With Z_BLOCK inflate stops after each block; the bit after its end-of-block code is the next
    // block's header, whose first bit says whether that block is the final one.
    uint64_t header_bit = 0;
    uint64_t end_bit = 0;
    for (;;) {
        z.next_out = sink.get();
        z.avail_out = 1 << 16;
        const int status = inflate(&z, Z_BLOCK);
        inflated += (1 << 16) - z.avail_out;
        if (status != Z_OK && status != Z_STREAM_END) fail_walk();
        if ((z.data_type & 128) == 0) {
            if (z.avail_out != 0) fail_walk();  // stopped for neither a full sink nor a block end
            continue;
        }
        const uint64_t boundary = uint64_t{stream.size() - z.avail_in} * 8 - (z.data_type & 7);
        if (bit_at(stream, header_bit)) {
            end_bit = boundary;
            break;
        }
        header_bit = boundary;
        if (header_bit >= uint64_t{stream.size()} * 8) fail_walk();
    }
    if (inflated != inflated_size || z.avail_in != 0) fail_walk();

    stream[header_bit / 8] &= static_cast<uint8_t>(~(1u << (header_bit % 8)));
    // The empty stored block: three zero header bits at the end, zero padding to the byte
    // boundary, then LEN 0 and its complement.
    if (end_bit % 8 != 0) stream.back() &= static_cast<uint8_t>((1u << (end_bit % 8)) - 1);
    stream.resize((end_bit + 3 + 7) / 8, 0);
    stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

uint32_t adler32_of_joined(uint32_t first, uint32_t second, uint64_t second_size) {
    // Adler-32 is the pair (a, b) modulo 65521 with a = 1 + sum of bytes and b = sum of the a's.
    // Appending n bytes adds their sum to a, and to b their own b plus n times the first a less one.
    constexpr uint64_t MODULUS = 65521;
    const uint64_t first_a = first & 0xFFFF, first_b = first >> 16;
    const uint64_t second_a = second & 0xFFFF, second_b = second >> 16;
    const uint64_t size = second_size % MODULUS;
    const uint64_t a = (first_a + second_a + MODULUS - 1) % MODULUS;
    const uint64_t b = (first_b + second_b + size * first_a + MODULUS - size) % MODULUS;
    return static_cast<uint32_t>(b << 16 | a);
}

}  // namespace vitrell
