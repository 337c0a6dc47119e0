#pragma once
// Uninitialised byte buffers for whole rasters and their encodings. Large ones get pages of their own,
// so that what has been read for the last time can be given back while the rest is still in use.
// On Linux they are placed on huge-page boundaries and offered to the kernel's transparent huge
// pages: first touching a 60 MB raster then costs a few dozen page faults instead of fifteen
// thousand, which is a good part of decoding time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vitrell {

struct LargeBufferRelease {
    void operator()(uint8_t* bytes) const noexcept;
    bool whole_pages = false;  // taken from the system page by page, not from the heap (Windows)
};
using LargeBuffer = std::unique_ptr<uint8_t[], LargeBufferRelease>;

// Throws std::bad_alloc when the memory is not there.
LargeBuffer allocate_large_buffer(size_t size);

// Gives the whole pages among the first `used_up` bytes of a large buffer back to the system, for
// data that has been read for the last time: those bytes must not be touched again. A buffer too
// small to be given whole pages keeps its memory until it is freed.
void discard_large_buffer_front(LargeBuffer& buffer, size_t used_up) noexcept;

// Room for bytes that are written before they are read, and how many of them are in use (all of
// them unless the owner sets `size` lower).
struct ByteBuffer {
    explicit ByteBuffer(size_t n) : bytes(allocate_large_buffer(n)), size(n) {}
    uint8_t* data() { return bytes.get(); }
    const uint8_t* data() const { return bytes.get(); }
    std::span<const uint8_t> view() const { return {bytes.get(), size}; }
    LargeBuffer bytes;
    size_t size;
};

}  // namespace vitrell
