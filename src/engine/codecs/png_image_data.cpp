#include "engine/codecs/png_image_data.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/zlib_inflater.hpp"
#include "engine/image/image_limits.hpp"

namespace vitrell {

namespace {

constexpr std::array<uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t SIGNATURE_BYTES = PNG_SIGNATURE.size();
// Length and type before a chunk's data, CRC after it.
constexpr size_t CHUNK_HEAD_BYTES = 8;
constexpr size_t CHUNK_OVERHEAD_BYTES = CHUNK_HEAD_BYTES + 4;
constexpr uint32_t IHDR_BYTES = 13;
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFF;
constexpr uint32_t MAX_PNG_SIDE = 0x7FFFFFFF;
// Deflate never expands more than this: a 258-byte match costs at least two bits.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
// zlib's largest window; a stream may also claim a smaller one, which zlib then enforces.
constexpr size_t MAX_ZLIB_WINDOW = size_t{1} << 15;
constexpr size_t MAX_STORED_BLOCK_BYTES = 0xFFFF;
// Deflate with a 32 KiB window, flagged as not compressed.
constexpr std::array<uint8_t, 2> STORED_ZLIB_HEADER = {0x78, 0x01};
// Beyond this the stream is not copied into one piece for libdeflate, as the copy would stand beside
// the file and the rows at the decode's peak.
constexpr uint64_t MAX_JOINED_BYTES = uint64_t{16} << 20;
// Rows fed are given back in steps of a few huge pages.
constexpr size_t DISCARD_STEP_BYTES = size_t{8} << 20;
constexpr std::array<uint8_t, 4> IDAT_TYPE = {'I', 'D', 'A', 'T'};

using Decompressor = CHandle<libdeflate_decompressor, libdeflate_free_decompressor>;

[[nodiscard]] uint32_t read_be32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint8_t* put_be32(uint8_t* out, uint32_t value) {
    *out++ = static_cast<uint8_t>(value >> 24);
    *out++ = static_cast<uint8_t>(value >> 16);
    *out++ = static_cast<uint8_t>(value >> 8);
    *out++ = static_cast<uint8_t>(value);
    return out;
}

struct Chunk {
    std::array<uint8_t, 4> type{};
    std::span<const uint8_t> data;
    size_t end = 0;  // offset just past its CRC
    uint32_t stored_crc = 0;
};

// The CRC covers the type and the data, which lie together just before it.
[[nodiscard]] bool crc_matches(const Chunk& chunk) {
    return libdeflate_crc32(0, chunk.data.data() - 4, chunk.data.size() + 4) == chunk.stored_crc;
}

// The chunk at `offset`, or nothing when the file ends inside it.
[[nodiscard]] std::optional<Chunk> chunk_at(std::span<const uint8_t> file, size_t offset) {
    if (file.size() - offset < CHUNK_OVERHEAD_BYTES) return std::nullopt;
    const uint32_t length = read_be32(file.data() + offset);
    if (length > MAX_CHUNK_LENGTH || file.size() - offset - CHUNK_OVERHEAD_BYTES < length) return std::nullopt;
    Chunk chunk;
    std::memcpy(chunk.type.data(), file.data() + offset + 4, 4);
    chunk.data = file.subspan(offset + CHUNK_HEAD_BYTES, length);
    chunk.end = offset + CHUNK_OVERHEAD_BYTES + length;
    chunk.stored_crc = read_be32(file.data() + chunk.end - 4);
    return chunk;
}

// Bytes of one unfiltered row for a valid combination of colour type and bit depth, else 0.
[[nodiscard]] uint64_t row_bytes_of(uint32_t width, uint8_t bit_depth, uint8_t color_type) {
    unsigned channels = 0;
    bool depth_ok = false;
    switch (color_type) {
        case 0: channels = 1; depth_ok = bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16; break;
        case 3: channels = 1; depth_ok = bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8; break;
        case 2: channels = 3; depth_ok = bit_depth == 8 || bit_depth == 16; break;
        case 4: channels = 2; depth_ok = bit_depth == 8 || bit_depth == 16; break;
        case 6: channels = 4; depth_ok = bit_depth == 8 || bit_depth == 16; break;
        default: break;
    }
    if (!depth_ok) return 0;
    return (uint64_t{width} * channels * bit_depth + 7) / 8;
}

// The size of the inflated image data that IHDR promises, or nothing when this file is not one for
// the one-go inflate.
[[nodiscard]] std::optional<uint64_t> expected_rows_size(const Chunk& header) {
    if (header.type != std::array<uint8_t, 4>{'I', 'H', 'D', 'R'} || header.data.size() != IHDR_BYTES ||
        !crc_matches(header)) {
        return std::nullopt;
    }
    const uint8_t* fields = header.data.data();
    const uint32_t width = read_be32(fields);
    const uint32_t height = read_be32(fields + 4);
    const uint8_t compression = fields[10];
    const uint8_t filter = fields[11];
    const uint8_t interlace = fields[12];
    if (width == 0 || height == 0 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE || compression != 0 ||
        filter != 0 || interlace != 0) {
        return std::nullopt;
    }
    try {
        check_image_size(width, height);
    } catch (const std::exception&) {
        return std::nullopt;  // the streaming reader says why
    }
    const uint64_t row_bytes = row_bytes_of(width, fields[8], fields[9]);
    if (row_bytes == 0) return std::nullopt;
    return height * (1 + row_bytes);
}

// A zlib stream whose window covers every distance that `inflated_size` bytes allow, as zlib
// refuses a match reaching further back than the window the stream claims and libdeflate does not.
[[nodiscard]] bool window_is_large_enough(std::span<const uint8_t> stream, uint64_t inflated_size) {
    if (stream.empty() || (stream[0] & 0x0F) != 8 || (stream[0] >> 4) > 7) return false;
    const size_t window = size_t{1} << ((stream[0] >> 4) + 8);
    return window >= std::min<uint64_t>(inflated_size, MAX_ZLIB_WINDOW);
}

// By libdeflate, which takes the stream in one piece: the IDAT data joined, unless one chunk holds
// it all. Anything but exactly the rows' size and a matching Adler-32 is a failure.
[[nodiscard]] bool inflate_joined(const std::vector<std::span<const uint8_t>>& pieces, uint64_t compressed_size,
                                  ByteBuffer& rows) {
    std::optional<ByteBuffer> joined;
    std::span<const uint8_t> stream = pieces.front();
    if (pieces.size() > 1) {
        joined.emplace(compressed_size);
        uint8_t* out = joined->data();
        for (const auto& piece : pieces) out = std::copy(piece.begin(), piece.end(), out);
        stream = joined->view();
    }
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return false;
    return libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), rows.data(), rows.size,
                                      nullptr) == LIBDEFLATE_SUCCESS;
}

// By zlib, chunk by chunk: half libdeflate's speed, but without a copy of the whole stream.
[[nodiscard]] bool inflate_piece_by_piece(const std::vector<std::span<const uint8_t>>& pieces, ByteBuffer& rows) {
    ZlibInflater inflater(MAX_WBITS);
    z_stream& z = inflater.get();
    z.next_out = rows.data();
    size_t out_left = rows.size;
    int status = Z_OK;
    for (const auto& piece : pieces) {
        z.next_in = const_cast<Bytef*>(piece.data());  // zlib's input is not const, but only read
        z.avail_in = static_cast<uInt>(piece.size());  // a chunk is below 2^31 bytes
        while (status == Z_OK && (z.avail_in > 0 || out_left > 0)) {
            const auto step = static_cast<uInt>(std::min<size_t>(out_left, std::numeric_limits<uInt>::max()));
            z.avail_out = step;
            status = inflate(&z, Z_NO_FLUSH);
            out_left -= step - z.avail_out;
            if (status == Z_BUF_ERROR) {
                status = Z_OK;  // more input wanted, or room: the loop's condition decides
                break;
            }
        }
        if (status != Z_OK && status != Z_STREAM_END) return false;
    }
    // Exactly the rows, the stream's end with its Adler-32, and nothing after it.
    return status == Z_STREAM_END && out_left == 0 && z.avail_in == 0;
}

}  // namespace

std::optional<InflatedImageData> inflate_png_image_data(std::span<const uint8_t> file) {
    if (file.size() < SIGNATURE_BYTES || !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), file.begin())) {
        return std::nullopt;
    }
    const std::optional<Chunk> header = chunk_at(file, SIGNATURE_BYTES);
    if (!header) return std::nullopt;
    const std::optional<uint64_t> expected = expected_rows_size(*header);
    if (!expected) return std::nullopt;
    const uint64_t rows_size = *expected;

    // The first run of IDAT chunks; what follows it goes to libpng as it stands.
    std::vector<std::span<const uint8_t>> pieces;
    uint64_t compressed_size = 0;
    size_t offset = header->end;
    size_t idat_begin = 0;
    while (const std::optional<Chunk> chunk = chunk_at(file, offset)) {
        const bool is_idat = chunk->type == IDAT_TYPE;
        if (!is_idat && !pieces.empty()) break;
        if (is_idat) {
            if (!crc_matches(*chunk)) return std::nullopt;
            if (pieces.empty()) idat_begin = offset;
            pieces.push_back(chunk->data);
            compressed_size += chunk->data.size();
        }
        offset = chunk->end;
    }
    if (pieces.empty() || rows_size > compressed_size * MAX_DEFLATE_RATIO) return std::nullopt;
    if (!window_is_large_enough(pieces.front(), rows_size)) return std::nullopt;

    try {
        InflatedImageData inflated{idat_begin, offset, ByteBuffer(rows_size)};
        const bool whole = pieces.size() == 1 || compressed_size <= MAX_JOINED_BYTES
                               ? inflate_joined(pieces, compressed_size, inflated.rows)
                               : inflate_piece_by_piece(pieces, inflated.rows);
        if (!whole) return std::nullopt;
        return inflated;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // the streaming reader needs no room for the whole stream
    }
}

bool feed_as_stored_idat_chunks(ByteBuffer& buffer, const std::function<bool(std::span<const uint8_t>)>& feed) {
    const std::span<const uint8_t> rows = buffer.view();
    const uint32_t adler = libdeflate_adler32(1, rows.data(), rows.size());
    size_t at = 0;
    size_t discarded = 0;  // rows given back so far
    do {
        // One chunk per stored block: its length, type, the zlib header in the first, the block header.
        const size_t block = std::min(MAX_STORED_BLOCK_BYTES, rows.size() - at);
        const bool first = at == 0;
        const bool last = at + block == rows.size();
        std::array<uint8_t, CHUNK_HEAD_BYTES + STORED_ZLIB_HEADER.size() + 5> head{};
        uint8_t* out = put_be32(head.data(), static_cast<uint32_t>((first ? 2 : 0) + 5 + block + (last ? 4 : 0)));
        out = std::copy(IDAT_TYPE.begin(), IDAT_TYPE.end(), out);
        if (first) out = std::copy(STORED_ZLIB_HEADER.begin(), STORED_ZLIB_HEADER.end(), out);
        const auto length = static_cast<uint16_t>(block);
        const auto complement = static_cast<uint16_t>(~length);
        *out++ = last ? 1 : 0;  // BFINAL, BTYPE 00
        *out++ = static_cast<uint8_t>(length);
        *out++ = static_cast<uint8_t>(length >> 8);
        *out++ = static_cast<uint8_t>(complement);
        *out++ = static_cast<uint8_t>(complement >> 8);
        const std::span<const uint8_t> head_bytes(head.data(), out);
        const std::span<const uint8_t> data = rows.subspan(at, block);

        // The Adler-32 after the last block, then the chunk's CRC.
        std::array<uint8_t, 8> tail{};
        uint8_t* tail_end = last ? put_be32(tail.data(), adler) : tail.data();
        uint32_t crc = libdeflate_crc32(0, head_bytes.data() + 4, head_bytes.size() - 4);
        crc = libdeflate_crc32(crc, data.data(), data.size());
        crc = libdeflate_crc32(crc, tail.data(), static_cast<size_t>(tail_end - tail.data()));
        tail_end = put_be32(tail_end, crc);

        if (!feed(head_bytes) || !feed(data) || !feed({tail.data(), tail_end})) return false;
        at += block;
        if (at - discarded >= DISCARD_STEP_BYTES) {
            discard_large_buffer_front(buffer.bytes, at);
            discarded = at;
        }
    } while (at < rows.size());
    return true;
}

uint64_t most_row_bytes_in_file(std::span<const uint8_t> file) {
    uint64_t compressed_size = 0;
    // Offsets stay within the file's size plus a CRC, so the sums cannot overflow.
    for (size_t offset = SIGNATURE_BYTES; offset + CHUNK_HEAD_BYTES <= file.size();) {
        const uint64_t length = read_be32(file.data() + offset);
        const size_t data_begin = offset + CHUNK_HEAD_BYTES;
        if (std::memcmp(file.data() + offset + 4, IDAT_TYPE.data(), IDAT_TYPE.size()) == 0) {
            compressed_size += std::min<uint64_t>(length, file.size() - data_begin);
        }
        if (length > file.size() - data_begin) break;
        offset = data_begin + static_cast<size_t>(length) + 4;
    }
    return compressed_size * MAX_DEFLATE_RATIO;
}

}  // namespace vitrell
