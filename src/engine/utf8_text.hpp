#pragma once
// Text that arrives as raw bytes (another program's output) made safe to show as UTF-8.

#include <string>
#include <string_view>

namespace vitrell {

// Copies valid UTF-8 unchanged and replaces each maximal invalid subsequence with U+FFFD, the way
// browsers decode: a truncated sequence gives one replacement, a stray byte one each.
std::string valid_utf8(std::string_view bytes);

}  // namespace vitrell
