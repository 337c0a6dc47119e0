#include <gtest/gtest.h>

#include "engine/image_readers.hpp"
#include "engine/transparent_processor.hpp"
#include "readback.hpp"
#include "support/scoped_environment.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

const std::string NOT_FOUND = "该 TIFF 无法直接读取，且未找到 ImageMagick。";

// A background colour around a centre square of another colour.
RgbaImage framed_image(Rgb background, Rgb centre) {
    RgbaImage image = solid_rgba(12, 12, {background.r, background.g, background.b});
    for (uint32_t y = 4; y < 8; ++y) {
        for (uint32_t x = 4; x < 8; ++x) set_pixel(image, x, y, {centre.r, centre.g, centre.b});
    }
    return image;
}

std::string decoder_message(const fs::path& file) {
    try {
        read_image_file(file);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(decoded)";
}

TEST(RealAlpha, NeedsAnAlphaChannelOfItsOwnWithAValueBelow255) {
    const PixelLayout layouts[] = {PixelLayout::Bilevel, PixelLayout::Grey, PixelLayout::GreyAlpha,
                                   PixelLayout::Palette, PixelLayout::Rgb,  PixelLayout::Rgba,
                                   PixelLayout::Cmyk,    PixelLayout::Other};
    for (const uint8_t last_alpha : {uint8_t{255}, uint8_t{254}, uint8_t{0}}) {
        // Only the last pixel differs, so that a scan that stops early misses it.
        RgbaImage rgba = solid_rgba(5, 3, {9, 9, 9});
        rgba.pixel(4, 2)[3] = last_alpha;
        EXPECT_EQ(TransparentProcessor::_has_real_alpha(rgba), last_alpha < 255);
        for (const PixelLayout layout : layouts) {
            const bool own_alpha = layout == PixelLayout::Rgba || layout == PixelLayout::GreyAlpha;
            const DecodedImage decoded{rgba.clone(), layout, {}};
            EXPECT_EQ(TransparentProcessor::_has_real_alpha(decoded), own_alpha && last_alpha < 255)
                << "layout " << static_cast<int>(layout) << ", alpha " << int{last_alpha};
        }
    }
    EXPECT_FALSE(TransparentProcessor::_has_real_alpha(RgbaImage()));
}

TEST(SaveImage, FollowsTheFormatNameAndNotTheSuffix) {
    TempDir dir;
    const TransparentProcessor processor(std::nullopt);
    const RgbaImage image = pattern_rgba(7, 5, true);
    processor.save_image(image, dir / "named.tif", "PNG");
    EXPECT_EQ(read_file_bytes(dir / "named.tif").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(same_pixels(read_back_png(dir / "named.tif").rgba, image));
    processor.save_image(image, dir / "named.png", "TIFF");
    EXPECT_TRUE(same_pixels(read_back_tiff(dir / "named.png").rgba, image));
}

TEST(SaveImage, CreatesMissingFoldersAndReplacesAnExistingFile) {
    TempDir dir;
    const TransparentProcessor processor(std::nullopt);
    const fs::path destination = dir / "透明输出/nested/deeper/out.png";
    processor.save_image(solid_rgba(3, 3, {1, 2, 3}), destination, "PNG");
    const RgbaImage second = pattern_rgba(4, 6, true);
    processor.save_image(second, destination, "PNG");
    EXPECT_TRUE(same_pixels(read_back_png(destination).rgba, second));
    EXPECT_EQ(folder_entries(destination.parent_path()), std::vector<fs::path>{destination});
}

TEST(SaveImage, AnUnknownFormatNameFailsWithTheFolderMadeAndNoFile) {
    const TransparentProcessor processor(std::nullopt);
    for (const std::string name : {"png", "tiff", "Png", "PNG ", "JPEG", ""}) {
        TempDir dir;
        const fs::path folder = dir / "out/sub";
        try {
            processor.save_image(pattern_rgba(2, 2, true), folder / "a.png", name);
            ADD_FAILURE() << "saved as " << name;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "不支持的输出格式：" + name);
        }
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST(SaveImage, AFolderThatCannotBeMadeFailsWithTheSystemMessage) {
    TempDir dir;
    write_file(dir / "plain file", "");
    const TransparentProcessor processor(std::nullopt);
    try {
        processor.save_image(pattern_rgba(2, 2, true), dir / "plain file/sub/a.png", "PNG");
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), (dir / "plain file/sub").string() + ": Not a directory");
    }
}

// Loading with a stand-in "magick" that records each call and delivers a prepared PNG.
class OpenImage : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "tmp"); }
    void TearDown() override { EXPECT_EQ(folder_entries(dir / "tmp"), std::vector<fs::path>{}); }

    TransparentProcessor processor_delivering(const RgbaImage& converted) {
        write_file(dir / "delivered.png", make_png(converted));
        return processor_running("cp '" + (dir / "delivered.png").string() + "' \"${4#PNG32:}\"");
    }
    TransparentProcessor processor_running(const std::string& body) {
        write_script(dir / "bin/magick", "echo called >> '" + (dir / "calls.log").string() + "'\n" + body);
        return TransparentProcessor(dir / "bin/magick");
    }
    bool magick_called() const { return fs::exists(dir / "calls.log"); }

    TempDir dir;
    ScopedEnvironmentVariable tmpdir{"TMPDIR", (dir / "tmp").string()};
};

TEST_F(OpenImage, ATiffTheDecoderReadsNeverGoesToImageMagick) {
    const RgbaImage image = pattern_rgba(6, 9, true);
    write_file(dir / "readable.tif", make_tiff(image));
    const LoadedImage loaded = processor_delivering(solid_rgba(1, 1, {})).open_image(dir / "readable.tif");
    EXPECT_TRUE(same_pixels(loaded.rgba, image));
    EXPECT_TRUE(loaded.had_alpha);
    EXPECT_FALSE(magick_called());
}

TEST_F(OpenImage, ARefusedFileGoesToImageMagickByItsLowerCasedSuffixOnly) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    struct Case {
        const char* name;
        bool converted;
    };
    const Case cases[] = {
        {"a.tif", true},   {"b.TIFF", true},      {"c.Tif", true},  {"d.tiff.jpg", false},
        {"e.jpg", false},  {"f.tif.png", false},  {".tif", false},  {"g.tif.d/h.png", false},
    };
    const RgbaImage delivered = pattern_rgba(3, 4, true);
    const TransparentProcessor processor = processor_delivering(delivered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "calls.log");
        const fs::path source = dir / c.name;
        write_file(source, "no image format starts like this");
        if (c.converted) {
            const LoadedImage loaded = processor.open_image(source);
            EXPECT_TRUE(same_pixels(loaded.rgba, delivered));
            EXPECT_TRUE(magick_called());
        } else {
            try {
                processor.open_image(source);
                ADD_FAILURE() << "loaded";
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), decoder_message(source));
            }
            EXPECT_FALSE(magick_called());
        }
    }
}

TEST_F(OpenImage, AConvertedImageHasRealAlphaWhenAnyAlphaIsBelow255) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    write_file(dir / "refused.tif", "no image format starts like this");
    RgbaImage translucent = solid_rgba(4, 4, {200, 10, 10});
    translucent.pixel(3, 3)[3] = 254;
    EXPECT_TRUE(processor_delivering(translucent).open_image(dir / "refused.tif").had_alpha);
    EXPECT_FALSE(processor_delivering(solid_rgba(4, 4, {200, 10, 10})).open_image(dir / "refused.tif").had_alpha);
}

TEST_F(OpenImage, AVanishedTiffTakesTheImageMagickRoute) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    const fs::path gone = dir / "gone.tiff";
    try {
        TransparentProcessor(std::nullopt).open_image(gone);
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), NOT_FOUND);
    }
    try {
        processor_running("echo \"unable to open image '$1'\" >&2; exit 1").open_image(gone);
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "ImageMagick 读取 TIFF 失败：unable to open image '" + gone.string() + "[0]'");
    }
}

TEST_F(OpenImage, AnUndecodableConversionFailsWithTheDecodersMessage) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    write_file(dir / "refused.tif", "no image format starts like this");
    // The same bytes under the same name elsewhere, for the message the decoder gives them.
    write_file(dir / "elsewhere/converted.png", "neither is this one");
    const TransparentProcessor processor = processor_running("printf 'neither is this one' > \"${4#PNG32:}\"");
    try {
        processor.open_image(dir / "refused.tif");
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), decoder_message(dir / "elsewhere/converted.png"));
    }
}

const std::string HALF_WIDTH_AUTO = "自动(优先保留原透明)";

TEST(ApplyMode, ALoadingFailureFailsInEveryMode) {
    TempDir dir;
    write_file(dir / "broken.png", "no image format starts like this");
    const std::string expected = decoder_message(dir / "broken.png");
    std::vector<std::string> modes(PROCESS_MODES.begin(), PROCESS_MODES.end());
    modes.insert(modes.end(), {HALF_WIDTH_AUTO, "", "unknown"});
    const TransparentProcessor processor(std::nullopt);
    for (const std::string& mode : modes) {
        try {
            processor.apply_mode(dir / "broken.png", {.mode = mode});
            ADD_FAILURE() << "processed under " << mode;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), expected) << mode;
        }
    }
}

TEST(ApplyMode, KeepAndUnknownModesPassTheLoadedImageThrough) {
    TempDir dir;
    const RgbaImage image = framed_image({255, 255, 255}, {0, 0, 0});
    write_file(dir / "white.png", make_png(image));
    const TransparentProcessor processor(std::nullopt);
    for (const std::string& mode : {std::string(MODE_KEEP_ALPHA), HALF_WIDTH_AUTO, std::string("去白底 "), std::string()}) {
        const ProcessedImage result = processor.apply_mode(dir / "white.png", {.mode = mode});
        EXPECT_TRUE(same_pixels(result.rgba, image)) << mode;
        EXPECT_FALSE(result.background_removal_ran) << mode;
    }
}

TEST(ApplyMode, EachBackgroundModeMattesWithItsColour) {
    struct Case {
        std::string_view mode;
        Rgb background;
        Rgb custom;
        bool border_cleared;
    };
    const Rgb white{255, 255, 255}, black{0, 0, 0}, teal{0, 128, 128};
    const Case cases[] = {
        {MODE_REMOVE_WHITE, white, black, true},  {MODE_REMOVE_WHITE, black, white, false},
        {MODE_REMOVE_BLACK, black, white, true},  {MODE_REMOVE_BLACK, white, black, false},
        {MODE_REMOVE_COLOR, teal, teal, true},    {MODE_REMOVE_COLOR, teal, white, false},
        {MODE_AUTO, teal, white, true},           {MODE_AUTO, white, black, true},
    };
    TempDir dir;
    const TransparentProcessor processor(std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode));
        const Rgb centre = c.background == black ? white : black;
        write_file(dir / "source.png", make_png(framed_image(c.background, centre)));
        const ProcessedImage processed = processor.apply_mode(
            dir / "source.png", {.mode = std::string(c.mode), .threshold = 20, .custom_color = c.custom});
        EXPECT_TRUE(processed.background_removal_ran);
        const RgbaImage& result = processed.rgba;
        EXPECT_EQ(result.pixel(0, 0)[3], c.border_cleared ? 0 : 255);
        EXPECT_EQ(result.pixel(5, 5)[3], 255);
        EXPECT_EQ(result.rgb_at(0, 0), c.background) << "colour under the matte changed";
    }
}

TEST(ApplyMode, AutomaticModeKeepsRealTransparencyAsItIs) {
    TempDir dir;
    RgbaImage image = framed_image({255, 255, 255}, {0, 0, 0});
    image.pixel(5, 5)[3] = 254;
    write_file(dir / "translucent.png", make_png(image));
    const TransparentProcessor processor(std::nullopt);
    const ProcessedImage result = processor.apply_mode(dir / "translucent.png", {.mode = std::string(MODE_AUTO)});
    EXPECT_TRUE(same_pixels(result.rgba, image));
    EXPECT_FALSE(result.background_removal_ran);
}

}  // namespace
}  // namespace vitrell::testing
