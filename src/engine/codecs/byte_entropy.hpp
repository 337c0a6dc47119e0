#pragma once
// Order-0 entropy of a run of bytes: what coding each byte by its frequency alone would take, the
// floor that a compressor's literals reach when it finds nothing to repeat.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vitrell {

class ByteEntropy {
public:
    // The entropy in bits less n log2 n, which is the same for any bytes of the same length: minus
    // the sum of c log2 c over the byte counts c. Enough to compare candidates of one length.
    [[nodiscard]] double relative_bits(const uint8_t* bytes, size_t n) {
        // Four histograms side by side, so that runs of one value (flat areas) do not wait on
        // their own increments.
        counts_ = {};
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            ++counts_[0][bytes[i]];
            ++counts_[1][bytes[i + 1]];
            ++counts_[2][bytes[i + 2]];
            ++counts_[3][bytes[i + 3]];
        }
        for (; i < n; ++i) ++counts_[0][bytes[i]];
        double sum = 0;
        for (size_t value = 0; value < 256; ++value) {
            const uint32_t count = counts_[0][value] + counts_[1][value] + counts_[2][value] + counts_[3][value];
            if (count > 1) sum += count * std::log2(static_cast<double>(count));
        }
        return -sum;
    }

    // The entropy in bits. Counts are 32-bit: meant for rows and samples, not whole images.
    [[nodiscard]] double bits(const uint8_t* bytes, size_t n) {
        if (n == 0) return 0;
        const auto length = static_cast<double>(n);
        return length * std::log2(length) + relative_bits(bytes, n);
    }

private:
    std::array<std::array<uint32_t, 256>, 4> counts_{};
};

}  // namespace vitrell
