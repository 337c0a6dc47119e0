#include "platform/large_buffer.hpp"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vitrell {

namespace {

#ifdef __linux__
constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;
// Below this the rounding to whole huge pages would waste more than it saves.
constexpr size_t HUGE_PAGE_THRESHOLD = size_t{4} << 20;
#endif

}  // namespace

// Aligned or not, every buffer comes from the heap.
void LargeBufferRelease::operator()(uint8_t* bytes) const noexcept { std::free(bytes); }

LargeBuffer allocate_large_buffer(size_t size) {
    void* bytes = nullptr;
#ifdef __linux__
    if (size >= HUGE_PAGE_THRESHOLD) {
        if (posix_memalign(&bytes, HUGE_PAGE_BYTES, size) != 0) throw std::bad_alloc();
        // Only advice: without huge pages the buffer works the same.
        madvise(bytes, size & ~(HUGE_PAGE_BYTES - 1), MADV_HUGEPAGE);
        return LargeBuffer(static_cast<uint8_t*>(bytes));
    }
#endif
    bytes = std::malloc(size == 0 ? 1 : size);
    if (bytes == nullptr) throw std::bad_alloc();
    return LargeBuffer(static_cast<uint8_t*>(bytes));
}

void discard_large_buffer_front(LargeBuffer& buffer, size_t used_up) noexcept {
#ifdef __linux__
    uint8_t* const bytes = buffer.get();
    // Whole huge pages only, so that none is split; pages given back before cost nothing again.
    const auto begin = (reinterpret_cast<uintptr_t>(bytes) + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    const auto end = (reinterpret_cast<uintptr_t>(bytes) + used_up) & ~(HUGE_PAGE_BYTES - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    (void)buffer;
    (void)used_up;
#endif
}

}  // namespace vitrell
