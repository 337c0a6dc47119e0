// Writers tell how far the image data has come while they write it: the PNG encoder by bands, from
// whichever core finished one, the TIFF writer by strips, WebP and JPEG as their encoders count.
// What they tell never goes down, ends at the whole, and changes nothing in the file.

#include "engine/codecs/write_progress.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/png_encoder.hpp"
#include "engine/processor.hpp"
#include "readback.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

// Every report, and whether two ever ran at once.
class ProgressLog {
public:
    WriteProgress report() {
        return [this](uint64_t done, uint64_t total) {
            if (inside_.fetch_add(1) > 0) overlapped_ = true;
            {
                const std::lock_guard lock(mutex_);
                told_.emplace_back(done, total);
            }
            inside_.fetch_sub(1);
        };
    }

    // Rising one report at a time to `total`, every report against that total.
    void expect_rising_to(uint64_t total) const {
        EXPECT_FALSE(overlapped_) << "reports overlapped";
        ASSERT_FALSE(told_.empty());
        uint64_t before = 0;
        for (const auto& [done, whole] : told_) {
            EXPECT_EQ(whole, total);
            EXPECT_GT(done, before);
            before = done;
        }
        EXPECT_EQ(told_.back().first, total);
    }
    [[nodiscard]] size_t reports() const { return told_.size(); }

private:
    std::mutex mutex_;
    std::vector<std::pair<uint64_t, uint64_t>> told_;
    std::atomic<int> inside_{0};
    std::atomic<bool> overlapped_{false};
};

// Grain over a smooth ramp, with a transparent margin: a cut-out photograph as far as the encoder
// can tell.
RgbaImage grainy(uint32_t width, uint32_t height) {
    std::mt19937 random(7);
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto grain = static_cast<uint8_t>(random() % 24);
            const bool margin = x < width / 8;
            set_pixel(image, x, y,
                      {static_cast<uint8_t>(x / 8 + grain), static_cast<uint8_t>(y / 8 + grain),
                       static_cast<uint8_t>(120 + grain), static_cast<uint8_t>(margin ? 0 : 255)});
        }
    }
    return image;
}

std::vector<uint8_t> encoded(const RgbaImage& image, Compression compression, const WriteProgress& progress) {
    std::vector<uint8_t> file;
    encode_png(
        image, {}, compression,
        [&file](std::span<const uint8_t> bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); }, progress);
    return file;
}

// Above about two megapixels the bands are deflated on several cores at once; below, and for flat
// content, by the other ways. Each band is told once, as it is done.
TEST(PngWriteProgress, EveryBandIsToldOnceRisingToTheWholeAndTheFileStaysTheSame) {
    const struct {
        const char* name;
        RgbaImage image;
        Compression compression;
    } cases[] = {
        {"large, smallest", grainy(1600, 1400), Compression::smallest},
        {"large, fast", grainy(1600, 1400), Compression::fast},
        {"large and flat", solid_rgba(1600, 1400, {240, 240, 240, 255}), Compression::smallest},
        {"small", grainy(300, 200), Compression::smallest},
        {"one pixel", solid_rgba(1, 1, {1, 2, 3, 4}), Compression::smallest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressLog log;
        const std::vector<uint8_t> file = encoded(c.image, c.compression, log.report());
        const size_t bands = png_bands(c.image).size();
        log.expect_rising_to(bands);
        EXPECT_EQ(log.reports(), bands);
        EXPECT_EQ(file, encoded(c.image, c.compression, {})) << "progress changed the bytes";
    }
    EXPECT_GT(png_bands(cases[0].image).size(), 4u) << "the large image is split into bands";
}

// Through the processor, as a run saves: PNG by bands, TIFF by strips, WebP by the encoder's
// percentage and JPEG by thousandths of its passes, each several times and up to the whole.
TEST(WriteProgress, TheProcessorHandsItToEveryWriter) {
    TempDir dir;
    const RgbaImage image = grainy(1200, 900);
    const Processor processor(std::nullopt);
    const struct {
        OutputFormat format;
        const char* file;
        uint64_t whole;
    } cases[] = {
        {OutputFormat::png, "out.png", png_bands(image).size()},
        {OutputFormat::tiff, "out.tif", 0},  // as many strips as the writer cut
        {OutputFormat::webp, "out.webp", 100},
        {OutputFormat::jpeg, "out.jpg", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ProgressLog log;
        processor.save_image(image, dir / c.file, c.format, {}, std::nullopt, Compression::smallest, log.report());
        ASSERT_GT(log.reports(), 1u);
        log.expect_rising_to(c.whole != 0 ? c.whole : log.reports());
    }
    EXPECT_TRUE(same_pixels(read_back_png(dir / "out.png").rgba, image));
    EXPECT_TRUE(same_pixels(read_back_tiff(dir / "out.tif").rgba, image));
}

// A pass over the rows after the first (a smaller stream tried on the same rows) tells nothing more.
TEST(WriteProgressCounter, NeverPassesTheTotalNorTellsTheSameCountTwice) {
    ProgressLog log;
    const WriteProgress report = log.report();
    WriteProgressCounter counter(report, 3);
    for (int i = 0; i < 5; ++i) counter.add();
    log.expect_rising_to(3);
    EXPECT_EQ(log.reports(), 3u);
}

}  // namespace
}  // namespace vitrell::testing
