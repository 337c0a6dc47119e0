/*
 * Supplies the bare line feed that ends lines on POSIX.
 */
#include "platform/system/line_break.hpp"

namespace vitrell::platform {

std::string_view text_file_line_break() { return "\n"; }

}  // namespace vitrell::platform
