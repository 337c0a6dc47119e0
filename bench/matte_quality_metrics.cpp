/*
 * Scores a result against the truth in two passes that fill one shared array of metrics. The alpha
 * pass visits every pixel and compares alpha alone; the edge pass builds a mask from the truth's
 * alpha and compares colours only inside it, after laying both images over the same two
 * backgrounds. A metric with nothing to measure stays empty instead of becoming zero, and
 * backdrop_warned is left empty for the caller.
 */
#include "matte_quality_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "matte_quality_scenes.hpp"

namespace vitrell::matte_quality {

namespace {

constexpr Rgb MAGENTA{255, 0, 255};
constexpr Rgb MID_GREY{128, 128, 128};

// One bit per kind of alpha, so that ORing a neighbourhood tells which kinds occur in it.
enum : uint8_t { TRANSPARENT = 1, OPAQUE = 2, FRACTIONAL = 4 };

// ORs the bits of every pixel within `reach` in x and y: a separable chessboard dilation.
std::vector<uint8_t> dilate(const std::vector<uint8_t>& bits, uint32_t width, uint32_t height, int reach) {
    // Rows first, then columns over the row result: with reach 3 each pixel reads at most 7 + 7
    // values instead of 49. The window is cut off at the image border, so outside pixels add no
    // bits.
    std::vector<uint8_t> across(bits.size(), 0);
    std::vector<uint8_t> out(bits.size(), 0);
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t acc = 0;
            for (int nx = std::max(0, x - reach); nx <= std::min(w - 1, x + reach); ++nx) acc |= bits[size_t(y * w + nx)];
            across[size_t(y * w + x)] = acc;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t acc = 0;
            for (int ny = std::max(0, y - reach); ny <= std::min(h - 1, y + reach); ++ny) acc |= across[size_t(ny * w + x)];
            out[size_t(y * w + x)] = acc;
        }
    }
    return out;
}

// The mask comes from the truth alone, so every result for a scene is judged over the same pixels,
// however wrong its own edge is.
std::vector<bool> true_edge(const RgbaImage& truth) {
    std::vector<uint8_t> bits(truth.pixel_count());
    for (size_t i = 0; i < bits.size(); ++i) {
        const uint8_t alpha = truth.data()[i * 4 + 3];
        bits[i] = alpha == 0 ? TRANSPARENT : alpha == 255 ? OPAQUE : FRACTIONAL;
    }
    const std::vector<uint8_t> near = dilate(bits, truth.width(), truth.height(), EDGE_REACH);
    std::vector<bool> edge(bits.size());
    for (size_t i = 0; i < bits.size(); ++i) {
        // The second test catches hard edges without fractional alpha. In a row with alpha 0 up to
        // x = 4 and 255 from x = 5, reach 3 marks x = 2 to 7.
        edge[i] = (near[i] & FRACTIONAL) != 0 || (near[i] & (TRANSPARENT | OPAQUE)) == (TRANSPARENT | OPAQUE);
    }
    return edge;
}

// A share as a percentage, absent when nothing was counted.
std::optional<double> percent(size_t hits, size_t total) {
    if (total == 0) return std::nullopt;
    return 100.0 * static_cast<double>(hits) / static_cast<double>(total);
}

struct ChannelDifference {
    int sum = 0;
    int largest = 0;
};

// Alpha is skipped because both inputs are composites, whose alpha is 255 throughout.
ChannelDifference difference(const uint8_t* a, const uint8_t* b) {
    ChannelDifference d;
    for (int c = 0; c < 3; ++c) {
        const int diff = std::abs(a[c] - b[c]);
        d.sum += diff;
        d.largest = std::max(d.largest, diff);
    }
    return d;
}

// The colour errors over magenta and grey, and the fringe share, over the true edge.
void score_edge(const RgbaImage& truth, const RgbaImage& output, MetricValues& values) {
    const std::vector<bool> edge = true_edge(truth);
    // Two backgrounds are needed because an error can vanish over one: a leftover pixel of the
    // same grey as MID_GREY looks right there but shows over magenta.
    const RgbaImage truth_on_magenta = composite_over(truth, MAGENTA);
    const RgbaImage output_on_magenta = composite_over(output, MAGENTA);
    const RgbaImage truth_on_grey = composite_over(truth, MID_GREY);
    const RgbaImage output_on_grey = composite_over(output, MID_GREY);
    size_t edge_pixels = 0;
    size_t fringe_pixels = 0;
    double magenta_sum = 0;
    double grey_sum = 0;
    for (size_t i = 0; i < edge.size(); ++i) {
        if (!edge[i]) continue;
        const ChannelDifference on_magenta = difference(truth_on_magenta.data() + i * 4, output_on_magenta.data() + i * 4);
        const ChannelDifference on_grey = difference(truth_on_grey.data() + i * 4, output_on_grey.data() + i * 4);
        ++edge_pixels;
        magenta_sum += on_magenta.sum / 3.0;
        grey_sum += on_grey.sum / 3.0;
        // Takes the worst channel, not the mean: differences of 0, 0 and 12 average only 4 but
        // still count as fringe.
        if (std::max(on_magenta.largest, on_grey.largest) > FRINGE_LEVEL) ++fringe_pixels;
    }
    // Without an edge the three edge metrics stay absent, which also avoids dividing by zero.
    if (edge_pixels == 0) return;
    values[size_t(Metric::edge_error_magenta)] = magenta_sum / static_cast<double>(edge_pixels);
    values[size_t(Metric::edge_error_grey)] = grey_sum / static_cast<double>(edge_pixels);
    values[size_t(Metric::fringe_share)] = percent(fringe_pixels, edge_pixels);
}

// SAD, MSE, and the eaten, translucent and left-over shares.
void score_alpha(const RgbaImage& truth, const RgbaImage& output, MetricValues& values) {
    double sad = 0;
    double squares = 0;
    size_t opaque = 0, eaten = 0, translucent = 0, background = 0, left_over = 0;
    for (size_t i = 0; i < truth.pixel_count(); ++i) {
        const uint8_t want = truth.data()[i * 4 + 3];
        const uint8_t got = output.data()[i * 4 + 3];
        // The bytes are promoted to int before subtracting, so the error keeps its sign and lies
        // in [-1, 1].
        const double error = (got - want) / 255.0;
        sad += std::abs(error);
        squares += error * error;
        if (want == 255) {
            ++opaque;
            // The counts are nested: alpha 100 raises both, alpha 200 only translucent. True
            // alphas between 0 and 255 enter the sums above but none of the shares.
            if (got < EATEN_BELOW) ++eaten;
            if (got < TRANSLUCENT_BELOW) ++translucent;
        } else if (want == 0) {
            ++background;
            if (got >= 128) ++left_over;
        }
    }
    // Completely wrong alpha on 5000 pixels gives 5.0 here, whatever the scene's size; the mean
    // below does depend on size.
    values[size_t(Metric::alpha_sad)] = sad / 1000.0;
    values[size_t(Metric::alpha_mse)] = 1000.0 * squares / static_cast<double>(truth.pixel_count());
    values[size_t(Metric::eaten_share)] = percent(eaten, opaque);
    values[size_t(Metric::translucent_share)] = percent(translucent, opaque);
    values[size_t(Metric::left_over_share)] = percent(left_over, background);
}

}  // namespace

MetricValues score_matte(const RgbaImage& truth, const RgbaImage& output) {
    MetricValues values{};
    score_alpha(truth, output, values);
    score_edge(truth, output, values);
    return values;
}

}  // namespace vitrell::matte_quality
