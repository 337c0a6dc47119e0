#include "engine/codecs/png_row_filter.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/codecs/byte_entropy.hpp"

namespace vitrell {

namespace {

constexpr size_t BYTES_PER_PIXEL = 4;

enum FilterType : uint8_t { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

// The weight libpng gives a filtered byte: its distance from zero read as a signed byte. Written as
// the smaller of v and -v (mod 256) so that the loops below compile to byte-wide vector minimums.
inline uint8_t weight(uint8_t v) { return std::min(v, static_cast<uint8_t>(-v)); }

inline uint8_t paeth_predictor(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
    const int near_ab = pb <= pc ? b : c;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : near_ab);
}

// Output is produced a block at a time, and a filter gives up as soon as the row's weight so far
// reaches `limit`: it can no longer be chosen, as a candidate must be strictly lighter. On flat
// content, where one filter weighs nothing, the others stop after their first block.
constexpr size_t BLOCK_BYTES = 256;

// Writes the row filtered with `predict(a, b, c)` (left, above, above-left) into `out` and returns
// its weight, or some weight of at least `limit` once it reaches that. The first pixel has no left
// neighbour (a and c read as 0); `up` is a row of zeros for the top row.
template <typename Predictor>
uint64_t apply_filter(const uint8_t* row, const uint8_t* up, uint8_t* out, size_t n, uint64_t limit,
                      Predictor predict) {
    uint64_t sum = 0;
    for (size_t i = 0; i < BYTES_PER_PIXEL && i < n; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - predict(0, up[i], 0));
        sum += weight(out[i]);
    }
    for (size_t start = BYTES_PER_PIXEL; start < n && sum < limit; start += BLOCK_BYTES) {
        const size_t end = std::min(n, start + BLOCK_BYTES);
        uint32_t block_sum = 0;
        for (size_t i = start; i < end; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - predict(row[i - BYTES_PER_PIXEL], up[i], up[i - BYTES_PER_PIXEL]));
            block_sum += weight(out[i]);
        }
        sum += block_sum;
    }
    return sum;
}

uint64_t apply(FilterType type, const uint8_t* row, const uint8_t* up, uint8_t* out, size_t n, uint64_t limit) {
    switch (type) {
        case NONE: return apply_filter(row, up, out, n, limit, [](int, int, int) { return 0; });
        case SUB: return apply_filter(row, up, out, n, limit, [](int a, int, int) { return a; });
        case UP: return apply_filter(row, up, out, n, limit, [](int, int b, int) { return b; });
        case AVERAGE: return apply_filter(row, up, out, n, limit, [](int a, int b, int) { return (a + b) >> 1; });
        case PAETH: return apply_filter(row, up, out, n, limit, paeth_predictor);
    }
    return limit;
}

// The best so far lives in `out`; a strictly better candidate replaces it.
void filter_by_smallest_sum(const uint8_t* row, const uint8_t* up, uint8_t* out, uint8_t* candidate, size_t n) {
    uint64_t best = apply(NONE, row, up, out + 1, n, std::numeric_limits<uint64_t>::max());
    out[0] = NONE;
    for (const FilterType type : {SUB, UP, AVERAGE, PAETH}) {
        const uint64_t sum = apply(type, row, up, candidate, n, best);
        if (sum < best) {
            best = sum;
            out[0] = type;
            std::memcpy(out + 1, candidate, n);
        }
    }
}

void filter_by_least_entropy(const uint8_t* row, const uint8_t* up, uint8_t* out, uint8_t* candidate, size_t n,
                             ByteEntropy& entropy) {
    constexpr uint64_t NO_LIMIT = std::numeric_limits<uint64_t>::max();
    apply(NONE, row, up, out + 1, n, NO_LIMIT);
    double best = entropy.relative_bits(out + 1, n);
    out[0] = NONE;
    for (const FilterType type : {SUB, UP, AVERAGE, PAETH}) {
        apply(type, row, up, candidate, n, NO_LIMIT);
        const double bits = entropy.relative_bits(candidate, n);
        if (bits < best) {
            best = bits;
            out[0] = type;
            std::memcpy(out + 1, candidate, n);
        }
    }
}

}  // namespace

void filter_png_rows(const RgbaImage& image, uint32_t first_row, uint32_t end_row, uint8_t* out, RowFilterRule rule) {
    const size_t n = image.row_bytes();
    const std::vector<uint8_t> zero_row(first_row == 0 ? n : 0, 0);
    std::vector<uint8_t> candidate(n);
    ByteEntropy entropy;
    for (uint32_t y = first_row; y < end_row; ++y, out += n + 1) {
        const uint8_t* row = image.row(y);
        const uint8_t* up = y == 0 ? zero_row.data() : image.row(y - 1);
        if (rule == RowFilterRule::smallest_sum) {
            filter_by_smallest_sum(row, up, out, candidate.data(), n);
        } else {
            filter_by_least_entropy(row, up, out, candidate.data(), n, entropy);
        }
    }
}

}  // namespace vitrell
