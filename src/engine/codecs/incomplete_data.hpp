#pragma once
// A file whose pixel data gives out before its first row holds no image at all, whatever size its
// header claims: readers refuse it with this error instead of delivering a raster of that size left
// transparent, and check before allocating when the data in the file cannot even hold that row.
// Likewise a file whose data can fill less than an eighth of the image it claims: a few hundred
// bytes behind a header of many megapixels are no image cut short but a claim the file does not
// back, and decoding it would spend gigabytes on a raster left almost empty. Readers check what
// the data could fill at most before they allocate, where the format bounds it, and every reader's
// result is checked once the rows it delivered are known.

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace vitrell {

// "<format> 数据不完整：…": the data ended before the first row, or, given a `cause`, went wrong there.
[[nodiscard]] std::runtime_error no_first_row(std::string_view format, std::string_view cause = {});

// Throws "<format> 数据不完整：…" when `fillable` is less than an eighth of `claimed`, both in one
// measure (rows, pixels, bytes) of a width x height image.
void check_fillable_share(std::string_view format, uint64_t fillable, uint64_t claimed, uint32_t width,
                          uint32_t height);

}  // namespace vitrell
