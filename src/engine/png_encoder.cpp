// Rows are filtered in bands of whole rows, on whichever core is free. The filtered stream then
// goes one of two ways:
// - Detailed content (photographs): each band is deflated on its own by libdeflate's near-optimal
//   parser, again in parallel, and the bands' streams are joined into the one zlib stream that PNG
//   requires. A band starts without the previous band's history, which costs a few hundred bytes;
//   the parser gains several percent over zlib's lazy matching, at a fraction of its time.
// - Nearly flat content (clip art, icons, flat backgrounds): zlib at level 9 with the settings
//   libpng uses, which on such data is both fast and at least as small as the near-optimal parser.
// Band sizes and the choice depend on the image alone, so the output does too.

#include "engine/png_encoder.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

#include "engine/c_handles.hpp"
#include "engine/deflate_join.hpp"
#include "engine/large_buffer.hpp"
#include "engine/parallel_tasks.hpp"
#include "engine/png_row_filter.hpp"

namespace vitrell {

namespace {

// libdeflate's lowest near-optimal level: smaller than zlib's level 9 on the same filtered rows of
// detailed content, and several times cheaper than its levels 11 and 12.
constexpr int DEFLATE_LEVEL = 10;
// Filtered bytes per band: enough bands for the cores of one machine on a large photo, few enough
// that the history lost at each band start stays negligible.
constexpr size_t BAND_TARGET_BYTES = size_t{2} << 20;
// Content that deflate squeezes this many times is nearly flat (clip art, icons, flat
// backgrounds): zlib finds its long matches at once there, so it is cheap for zlib as well.
constexpr size_t FLAT_RATIO = 32;
// Nearly flat content is recognised from a sample: slices spread evenly over the filtered rows,
// about one byte in SAMPLE_SHARE, compressed at libdeflate's fastest level.
constexpr size_t SAMPLE_SLICE_BYTES = size_t{32} << 10;
constexpr size_t SAMPLE_SHARE = 8;
// Small data is cheap for zlib too. Both compressors are tried on it and the smaller stream kept:
// a tiny image's stream is a few bytes either way, and which block layout wins is not known ahead.
constexpr size_t CHEAP_FOR_ZLIB_BYTES = size_t{64} << 10;
// Chunk lengths are 31-bit; IDAT payloads stay far below that.
constexpr size_t MAX_IDAT_BYTES = size_t{1} << 30;
// PNG's own limit on width and height.
constexpr uint32_t MAX_PNG_SIDE = 0x7FFFFFFF;

constexpr std::array<uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window, flagged as compressed at the highest level.
constexpr std::array<uint8_t, 2> ZLIB_HEADER = {0x78, 0xDA};

using Compressor = CHandle<libdeflate_compressor, libdeflate_free_compressor>;
// A zlib stream in consecutive pieces, so that bands need not be copied together first.
using StreamPieces = std::vector<std::vector<uint8_t>>;

struct Band {
    size_t offset = 0;  // into the filtered stream
    size_t size = 0;
};

struct FilteredImage {
    explicit FilteredImage(size_t size) : bytes(size) {}
    ByteBuffer bytes;
    std::vector<Band> bands;
};

FilteredImage filter_in_bands(const RgbaImage& image) {
    const size_t row_size = filtered_row_bytes(image);
    const uint32_t rows_per_band =
        static_cast<uint32_t>(std::clamp<size_t>(BAND_TARGET_BYTES / row_size, 1, image.height()));
    FilteredImage filtered(row_size * image.height());
    for (uint32_t first = 0; first < image.height(); first += rows_per_band) {
        const uint32_t rows = std::min(rows_per_band, image.height() - first);
        filtered.bands.push_back({first * row_size, rows * row_size});
    }
    run_tasks_in_parallel(filtered.bands.size(), usable_core_count(), [&](size_t i) {
        const auto first = static_cast<uint32_t>(i * rows_per_band);
        const uint32_t end = first + static_cast<uint32_t>(filtered.bands[i].size / row_size);
        filter_png_rows(image, first, end, filtered.bytes.data() + filtered.bands[i].offset);
    });
    return filtered;
}

std::vector<uint8_t> deflate_band(std::span<const uint8_t> data, bool last) {
    const Compressor compressor(libdeflate_alloc_compressor(DEFLATE_LEVEL));
    if (!compressor) throw std::bad_alloc();
    const ByteBuffer room(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    const size_t size = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), room.data(), room.size);
    if (size == 0) throw std::runtime_error("PNG 数据无法压缩");
    std::vector<uint8_t> stream(room.data(), room.data() + size);
    if (!last) make_deflate_stream_continue(stream, data.size());
    return stream;
}

std::array<uint8_t, 4> big_endian(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

StreamPieces near_optimal_stream(const FilteredImage& filtered) {
    const size_t count = filtered.bands.size();
    StreamPieces pieces(count + 2);
    pieces.front().assign(ZLIB_HEADER.begin(), ZLIB_HEADER.end());
    std::vector<uint32_t> adlers(count);
    run_tasks_in_parallel(count, usable_core_count(), [&](size_t i) {
        const std::span<const uint8_t> data(filtered.bytes.data() + filtered.bands[i].offset, filtered.bands[i].size);
        adlers[i] = libdeflate_adler32(1, data.data(), data.size());
        pieces[i + 1] = deflate_band(data, i + 1 == count);
    });
    uint32_t adler = 1;
    for (size_t i = 0; i < count; ++i) adler = adler32_of_joined(adler, adlers[i], filtered.bands[i].size);
    const std::array<uint8_t, 4> trailer = big_endian(adler);
    pieces.back().assign(trailer.begin(), trailer.end());
    return pieces;
}

class Deflater {
public:
    Deflater() {
        // libpng's own settings for filtered image data.
        const int status = deflateInit2(&stream_, 9, Z_DEFLATED, MAX_WBITS, 8, Z_FILTERED);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib 压缩器无法创建");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
};

// zlib's bound for a whole stream at these settings, worked out in size_t: deflateBound takes its
// length in 32 bits on Windows, where a large image's rows exceed that.
[[nodiscard]] size_t deflate_bound(size_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 13; }

StreamPieces zlib_stream(const ByteBuffer& filtered) {
    Deflater deflater;
    z_stream& z = deflater.get();
    const ByteBuffer room(deflate_bound(filtered.size));
    // Fed in slices, as zlib counts input and output room in 32 bits.
    constexpr size_t SLICE = size_t{1} << 30;
    const uint8_t* in = filtered.data();
    size_t in_left = filtered.size;
    size_t out_used = 0;
    for (;;) {
        const size_t in_slice = std::min(in_left, SLICE);
        const size_t out_room = std::min(room.size - out_used, SLICE);
        z.next_in = const_cast<Bytef*>(in);  // zlib only reads through it
        z.avail_in = static_cast<uInt>(in_slice);
        z.next_out = room.data() + out_used;
        z.avail_out = static_cast<uInt>(out_room);
        const int status = deflate(&z, in_slice == in_left ? Z_FINISH : Z_NO_FLUSH);
        const size_t consumed = in_slice - z.avail_in;
        const size_t produced = out_room - z.avail_out;
        in += consumed;
        in_left -= consumed;
        out_used += produced;
        if (status == Z_STREAM_END) break;
        if ((status != Z_OK && status != Z_BUF_ERROR) || (consumed == 0 && produced == 0)) {
            throw std::runtime_error("PNG 数据无法压缩");
        }
    }
    return {std::vector<uint8_t>(room.data(), room.data() + out_used)};
}

size_t total_size(const StreamPieces& pieces) {
    size_t total = 0;
    for (const std::vector<uint8_t>& piece : pieces) total += piece.size();
    return total;
}

bool looks_nearly_flat(const ByteBuffer& filtered) {
    const size_t slices = std::max<size_t>(1, filtered.size / SAMPLE_SLICE_BYTES / SAMPLE_SHARE);
    const size_t stride = filtered.size / slices;
    const Compressor compressor(libdeflate_alloc_compressor(1));
    if (!compressor) throw std::bad_alloc();
    const ByteBuffer scratch(libdeflate_deflate_compress_bound(compressor.get(), SAMPLE_SLICE_BYTES));
    size_t sampled = 0;
    size_t compressed = 0;
    for (size_t i = 0; i < slices; ++i) {
        const size_t size = std::min(SAMPLE_SLICE_BYTES, filtered.size - i * stride);
        const size_t out = libdeflate_deflate_compress(compressor.get(), filtered.data() + i * stride, size,
                                                       scratch.data(), scratch.size);
        sampled += size;
        compressed += out == 0 ? size : out;
    }
    return compressed * FLAT_RATIO < sampled;
}

StreamPieces smallest_stream(const FilteredImage& filtered) {
    if (looks_nearly_flat(filtered.bytes)) return zlib_stream(filtered.bytes);
    StreamPieces stream = near_optimal_stream(filtered);
    if (filtered.bytes.size <= CHEAP_FOR_ZLIB_BYTES || total_size(stream) * FLAT_RATIO < filtered.bytes.size) {
        StreamPieces zlib = zlib_stream(filtered.bytes);
        if (total_size(zlib) < total_size(stream)) return zlib;
    }
    return stream;
}

void append_u32(std::vector<uint8_t>& out, uint32_t value) {
    const std::array<uint8_t, 4> bytes = big_endian(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Appends whole chunks: length, type, data, CRC of type and data.
class ChunkWriter {
public:
    explicit ChunkWriter(std::vector<uint8_t>& out) : out_(out) {}

    void chunk(const char (&type)[5], std::span<const uint8_t> data) {
        begin(type);
        if (!data.empty()) out_.insert(out_.end(), data.begin(), data.end());
        end();
    }

    // IDAT data arrives in pieces; chunks are cut wherever the length limit falls.
    void idat_data(std::span<const uint8_t> data) {
        while (!data.empty()) {
            if (!in_idat_) begin("IDAT");
            const size_t room = MAX_IDAT_BYTES - (out_.size() - start_ - 8);
            const size_t take = std::min(room, data.size());
            out_.insert(out_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
            data = data.subspan(take);
            if (take == room) end();
        }
    }
    void end_idat() {
        if (in_idat_) end();
    }

private:
    void begin(const char* type) {
        start_ = out_.size();
        append_u32(out_, 0);
        out_.insert(out_.end(), type, type + 4);
        in_idat_ = std::memcmp(type, "IDAT", 4) == 0;
    }
    void end() {
        const size_t length = out_.size() - start_ - 8;
        for (int i = 0; i < 4; ++i) out_[start_ + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        append_u32(out_, libdeflate_crc32(0, out_.data() + start_ + 4, length + 4));
        in_idat_ = false;
    }

    std::vector<uint8_t>& out_;
    size_t start_ = 0;
    bool in_idat_ = false;
};

std::vector<uint8_t> header_data(const RgbaImage& image) {
    std::vector<uint8_t> data;
    append_u32(data, image.width());
    append_u32(data, image.height());
    // 8 bits per sample, truecolour with alpha, deflate, adaptive filtering, no interlace.
    data.insert(data.end(), {8, 6, 0, 0, 0});
    return data;
}

}  // namespace

std::vector<uint8_t> encode_png(const RgbaImage& image) {
    if (image.empty()) throw std::runtime_error("PNG 图像的宽度和高度不能为零");
    if (image.width() > MAX_PNG_SIDE || image.height() > MAX_PNG_SIDE) {
        throw std::runtime_error("图像尺寸超出 PNG 的上限");
    }
    StreamPieces stream;
    {
        const FilteredImage filtered = filter_in_bands(image);
        stream = smallest_stream(filtered);
    }  // the filtered rows go before the file is put together, to keep the peak low

    std::vector<uint8_t> out(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end());
    const size_t stream_size = total_size(stream);
    out.reserve(stream_size + 128 + 12 * (stream_size / MAX_IDAT_BYTES));
    ChunkWriter writer(out);
    writer.chunk("IHDR", header_data(image));
    for (std::vector<uint8_t>& piece : stream) {
        writer.idat_data(piece);
        piece = {};  // released as soon as it is copied
    }
    writer.end_idat();
    writer.chunk("IEND", {});
    return out;
}

}  // namespace vitrell
