#include "engine/large_buffer.hpp"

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

}  // namespace vitrell
