#include "platform/large_buffer.hpp"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace vitrell {

namespace {

constexpr size_t PAGE_BYTES = 4096;
// Below this a buffer stays on the heap, where many small ones are cheaper.
constexpr size_t WHOLE_PAGES_THRESHOLD = size_t{4} << 20;

}  // namespace

void LargeBufferRelease::operator()(uint8_t* bytes) const noexcept {
    if (whole_pages) {
        VirtualFree(bytes, 0, MEM_RELEASE);
    } else {
        std::free(bytes);
    }
}

LargeBuffer allocate_large_buffer(size_t size) {
    if (size >= WHOLE_PAGES_THRESHOLD) {
        void* bytes = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (bytes == nullptr) throw std::bad_alloc();
        return LargeBuffer(static_cast<uint8_t*>(bytes), LargeBufferRelease{true});
    }
    void* bytes = std::malloc(size == 0 ? 1 : size);
    if (bytes == nullptr) throw std::bad_alloc();
    return LargeBuffer(static_cast<uint8_t*>(bytes));
}

void discard_large_buffer_front(LargeBuffer& buffer, size_t used_up) noexcept {
    // A heap buffer's pages may be shared with its neighbours.
    if (!buffer.get_deleter().whole_pages || used_up < PAGE_BYTES) return;
    // Decommitted pages no longer count against the process; the reservation goes with the buffer.
    VirtualFree(buffer.get(), used_up & ~(PAGE_BYTES - 1), MEM_DECOMMIT);
}

}  // namespace vitrell
