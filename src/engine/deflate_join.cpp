#include "engine/deflate_join.hpp"

#include <zlib.h>

#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace vitrell {

namespace {

class RawInflater {
public:
    RawInflater() {
        const int status = inflateInit2(&stream_, -MAX_WBITS);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib 解压器无法创建");
    }
    ~RawInflater() { inflateEnd(&stream_); }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
};

[[noreturn]] void fail_walk() { throw std::runtime_error("deflate 数据流无法拼接"); }

bool bit_at(const std::vector<uint8_t>& bytes, uint64_t bit) {
    return ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
}

}  // namespace

void make_deflate_stream_continue(std::vector<uint8_t>& stream, size_t inflated_size) {
    if (stream.empty() || stream.size() > std::numeric_limits<uInt>::max()) fail_walk();
    RawInflater inflater;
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

}  // namespace vitrell
