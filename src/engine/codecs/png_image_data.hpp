#pragma once
// A non-interlaced PNG's image data inflated in one go by libdeflate, twice as fast as zlib's
// streaming inflate (a stream too large to copy into one piece goes through zlib chunk by chunk
// instead), and handed back to libpng as stored (uncompressed) deflate blocks, so that libpng's own
// unfiltering and transformations run unchanged while its zlib only copies.
// Only data that is exactly right takes this way: anything short, long, damaged or unusual is
// left to libpng's streaming reader, which keeps whatever rows it can.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/large_buffer.hpp"

namespace vitrell {

struct InflatedImageData {
    size_t idat_begin = 0;  // offset in the file of the first IDAT chunk
    size_t idat_end = 0;    // offset just past the last IDAT chunk of that run
    ByteBuffer rows;        // the filtered rows, height x (1 + row bytes) as IHDR says
};

// The rows of `file` inflated, or nothing when the file is interlaced, IHDR or an IDAT chunk is
// damaged, the size is beyond the image limits, the IDAT chunks of the first run do not hold one
// intact zlib stream of exactly the rows' size, or its window is smaller than the stream may use.
[[nodiscard]] std::optional<InflatedImageData> inflate_png_image_data(std::span<const uint8_t> file);

// Calls `feed` with consecutive pieces of IDAT chunks (correct lengths and CRCs) that hold `rows`
// as one zlib stream of stored blocks with its Adler-32. Stops when `feed` returns false and then
// returns false too. The rows are used up: `feed` must be done with each piece when it returns,
// and the memory of rows fed is given back as it goes (discard_large_buffer_front), so that the
// raster libpng fills meanwhile takes its place.
bool feed_as_stored_idat_chunks(ByteBuffer& rows, const std::function<bool(std::span<const uint8_t>)>& feed);

// The most bytes of filtered rows that the image data present in `file` can inflate to: its IDAT
// bytes (a chunk the file cuts short counting as far as it goes) at deflate's largest expansion.
// Whatever the header claims, rows beyond this cannot be in the file.
[[nodiscard]] uint64_t most_row_bytes_in_file(std::span<const uint8_t> file);

}  // namespace vitrell
