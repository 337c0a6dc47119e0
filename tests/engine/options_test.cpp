/*
 * Checks that a tolerance saturates at 0 and 255, and which values an untouched ProcessOptions
 * holds.
 */
#include "engine/options.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace vitrell {
namespace {

TEST(Tolerance, ClampedLimitsAnyWholeNumberToTheByteRange) {
    const struct {
        long long value;
        uint8_t clamped;
    } cases[] = {{300, 255}, {-5, 0}, {0, 0}, {255, 255}, {20, 20}, {LLONG_MAX, 255}, {LLONG_MIN, 0}};
    // A plain cast to a byte would give 44 for 300 and 251 for -5, so these two tell clamping from
    // wrapping.
    for (const auto& c : cases) EXPECT_EQ(Tolerance::clamped(c.value).level(), c.clamped) << c.value;
}

TEST(ProcessOptions, DefaultToTheProgramsDefaults) {
    const ProcessOptions options;
    EXPECT_EQ(options.mode, Mode::automatic);
    EXPECT_EQ(options.tolerance, Tolerance{20});
    EXPECT_EQ(options.output_format, OutputFormat::png);
    EXPECT_EQ(options.custom_color, (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace vitrell
