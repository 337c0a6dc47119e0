#pragma once
// A file whose pixel data gives out before its first row holds no image at all, whatever size its
// header claims: readers refuse it with this error instead of delivering a raster of that size left
// transparent, and check before allocating when the data in the file cannot even hold that row.

#include <stdexcept>
#include <string_view>

namespace vitrell {

// "<format> 数据不完整：…": the data ended before the first row, or, given a `cause`, went wrong there.
[[nodiscard]] std::runtime_error no_first_row(std::string_view format, std::string_view cause = {});

}  // namespace vitrell
