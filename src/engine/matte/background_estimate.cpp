// The background estimate: the most frequent coarse colour along the border, averaged exactly.

#include "engine/matte/background_estimate.hpp"

#include <array>
#include <memory>
#include <vector>

#include "engine/matte/border_sampling.hpp"

namespace vitrell {

namespace {

// Colours fall into bins of 16 levels per channel: 16 * 16 * 16 bins.
constexpr int BIN_LEVEL_SHIFT = 4;
constexpr size_t BIN_COUNT = size_t{1} << (3 * (8 - BIN_LEVEL_SHIFT));

struct ColorBin {
    uint64_t count = 0;
    std::array<uint64_t, 3> channel_sums{};
};

[[nodiscard]] size_t bin_index(Rgb color) {
    constexpr int levels_bits = 8 - BIN_LEVEL_SHIFT;
    const auto level = [](uint8_t channel) { return size_t{channel} >> BIN_LEVEL_SHIFT; };
    return level(color.r) << (2 * levels_bits) | level(color.g) << levels_bits | level(color.b);
}

}  // namespace

Rgb dominant_border_color(const RgbaImage& image) {
    const auto bins = std::make_unique<std::array<ColorBin, BIN_COUNT>>();
    std::vector<size_t> bins_in_first_seen_order;
    detail::for_each_border_sample(image.width(), image.height(), [&](uint32_t x, uint32_t y) {
        const Rgb color = image.rgb_at(x, y);
        const size_t index = bin_index(color);
        ColorBin& bin = (*bins)[index];
        if (bin.count == 0) bins_in_first_seen_order.push_back(index);
        ++bin.count;
        bin.channel_sums[0] += color.r;
        bin.channel_sums[1] += color.g;
        bin.channel_sums[2] += color.b;
    });
    if (bins_in_first_seen_order.empty()) return {255, 255, 255};

    // Strictly greater, so that among equal counts the bin seen first stays the winner.
    const ColorBin* winner = &(*bins)[bins_in_first_seen_order.front()];
    for (const size_t index : bins_in_first_seen_order) {
        if ((*bins)[index].count > winner->count) winner = &(*bins)[index];
    }
    const auto mean = [&](int channel) {
        return static_cast<uint8_t>(winner->channel_sums[channel] / winner->count);
    };
    return {mean(0), mean(1), mean(2)};
}

}  // namespace vitrell
