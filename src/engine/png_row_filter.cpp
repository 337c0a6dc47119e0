#include "engine/png_row_filter.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace vitrell {

namespace {

constexpr size_t BYTES_PER_PIXEL = 4;

enum FilterType : uint8_t { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

// The weight libpng gives a filtered byte: its distance from zero read as a signed byte.
inline uint32_t weight(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t paeth_predictor(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
    const int near_ab = pb <= pc ? b : c;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : near_ab);
}

// Each filter writes its output for the whole row and returns the row's weight. The first
// pixel has no left neighbour (it reads as 0); `up` is a row of zeros for the top row.
uint64_t apply_none(const uint8_t* row, const uint8_t*, uint8_t* out, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = row[i];
        sum += weight(row[i]);
    }
    return sum;
}

uint64_t apply_sub(const uint8_t* row, const uint8_t*, uint8_t* out, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < BYTES_PER_PIXEL; ++i) {
        out[i] = row[i];
        sum += weight(out[i]);
    }
    for (size_t i = BYTES_PER_PIXEL; i < n; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - row[i - BYTES_PER_PIXEL]);
        sum += weight(out[i]);
    }
    return sum;
}

uint64_t apply_up(const uint8_t* row, const uint8_t* up, uint8_t* out, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - up[i]);
        sum += weight(out[i]);
    }
    return sum;
}

uint64_t apply_average(const uint8_t* row, const uint8_t* up, uint8_t* out, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < BYTES_PER_PIXEL; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - (up[i] >> 1));
        sum += weight(out[i]);
    }
    for (size_t i = BYTES_PER_PIXEL; i < n; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - ((row[i - BYTES_PER_PIXEL] + up[i]) >> 1));
        sum += weight(out[i]);
    }
    return sum;
}

uint64_t apply_paeth(const uint8_t* row, const uint8_t* up, uint8_t* out, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < BYTES_PER_PIXEL; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - up[i]);  // with a = c = 0 Paeth predicts b
        sum += weight(out[i]);
    }
    for (size_t i = BYTES_PER_PIXEL; i < n; ++i) {
        out[i] = static_cast<uint8_t>(
            row[i] - paeth_predictor(row[i - BYTES_PER_PIXEL], up[i], up[i - BYTES_PER_PIXEL]));
        sum += weight(out[i]);
    }
    return sum;
}

using FilterFunction = uint64_t (*)(const uint8_t*, const uint8_t*, uint8_t*, size_t);
constexpr std::array<FilterFunction, 5> FILTERS = {apply_none, apply_sub, apply_up, apply_average,
                                                   apply_paeth};

}  // namespace

void filter_png_rows(const RgbaImage& image, uint32_t first_row, uint32_t end_row, uint8_t* out) {
    const size_t n = image.row_bytes();
    const std::vector<uint8_t> zero_row(first_row == 0 ? n : 0, 0);
    std::vector<uint8_t> candidate(n);
    for (uint32_t y = first_row; y < end_row; ++y, out += n + 1) {
        const uint8_t* row = image.row(y);
        const uint8_t* up = y == 0 ? zero_row.data() : image.row(y - 1);
        // The best so far lives in `out`; a strictly lighter candidate replaces it.
        uint64_t best = FILTERS[NONE](row, up, out + 1, n);
        out[0] = NONE;
        for (uint8_t type = SUB; type <= PAETH; ++type) {
            const uint64_t sum = FILTERS[type](row, up, candidate.data(), n);
            if (sum < best) {
                best = sum;
                out[0] = type;
                std::memcpy(out + 1, candidate.data(), n);
            }
        }
    }
}

}  // namespace vitrell
