#include "platform/large_buffer.hpp"

#include <gtest/gtest.h>

namespace vitrell {
namespace {

// Giving back the front must leave every byte after it readable and unchanged, whether the buffer
// has pages of its own or lives on the heap, and whether the cut falls on a page or inside one.
TEST(LargeBuffer, GivingBackTheFrontKeepsTheRest) {
    for (const size_t size : {size_t{100000}, size_t{12} << 20}) {
        for (const size_t used_up : {size_t{0}, size_t{5000}, size / 2 + 123, size - 1}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << used_up << " used up");
            LargeBuffer buffer = allocate_large_buffer(size);
            for (size_t i = 0; i < size; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + i / 4096);
            discard_large_buffer_front(buffer, used_up);
            size_t changed = 0;
            for (size_t i = used_up; i < size; ++i) changed += buffer[i] != static_cast<uint8_t>(i * 7 + i / 4096);
            EXPECT_EQ(changed, 0u);
            buffer[size - 1] = 1;  // still writable
        }
    }
}

}  // namespace
}  // namespace vitrell
