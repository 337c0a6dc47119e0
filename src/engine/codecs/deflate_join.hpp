#pragma once
// Raw deflate streams compressed independently of each other join into one stream when every
// one but the last ends in a block that is not marked final, followed by an empty stored block
// that brings the end to a byte boundary (what a sync flush of a streaming compressor leaves).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vitrell {

// Rewrites a complete raw deflate stream, which inflates to `inflated_size` bytes, so that data
// may follow it: its final block is marked non-final and an empty stored block is appended.
// The stream is walked block by block to find the final block's header, which also checks that
// it inflates to the expected size; throws std::runtime_error when it does not.
void make_deflate_stream_continue(std::vector<uint8_t>& stream, size_t inflated_size);

// The Adler-32 checksum of two pieces of data joined, from the checksum of each and the length of
// the second, so that pieces checksummed in parallel give the zlib trailer of the whole.
[[nodiscard]] uint32_t adler32_of_joined(uint32_t first, uint32_t second, uint64_t second_size);

}  // namespace vitrell
