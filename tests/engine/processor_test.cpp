/*
 * Drives a Processor with real files in temporary folders, in three groups: saving, opening and
 * applying a mode. Saved files are read back by separate helpers and compared pixel by pixel, and
 * the folder is listed where leftovers would matter. Opening is tested with a shell script in
 * place of ImageMagick, whose log shows whether the fallback ran. Mode tests write a small PNG,
 * run the whole chain on it and check alpha, colour and the reported figures. Expected decoder
 * errors are obtained by running the decoder on a like file, so its wording is not repeated here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/processor.hpp"
#include "platform/utf8_path.hpp"
#include "readback.hpp"
#include "support/pixel_comparison.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/scoped_environment.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ThrowsMessage;

// Expected when the decoder cannot read a TIFF and the Processor was built without an ImageMagick
// path. ThrowsMessage with a plain string compares the whole text, so any change of wording has to
// be made here too.
const std::string NOT_FOUND = "该 TIFF 无法直接读取，且未找到 ImageMagick。";

// A background colour around a centre square of another colour.
RgbaImage framed_image(Rgb background, Rgb centre) {
    // The tests rely on this image being opaque, since automatic mode would otherwise leave it
    // alone. The square covers 4..7 both ways, 16 of 144 pixels, so (0, 0) probes the background
    // and (5, 5) the centre.
    RgbaImage image = solid_rgba(12, 12, {background.r, background.g, background.b});
    for (uint32_t y = 4; y < 8; ++y) {
        for (uint32_t x = 4; x < 8; ++x) set_pixel(image, x, y, {centre.r, centre.g, centre.b});
    }
    return image;
}

std::string decoder_message(const fs::path& file) {
    try {
        (void)read_image_file(file);
    } catch (const std::exception& error) {
        return error.what();
    }
    // Returned when the file decodes after all, so a fixture that was meant to be unreadable makes
    // the comparison fail instead of passing unnoticed.
    return "(decoded)";
}

// Suffix and format are crossed on purpose, and each file is read by the library of the format
// asked for, so a writer chosen by suffix would fail both halves.
TEST(SaveImage, FollowsTheFormatAndNotTheSuffix) {
    TempDir dir;
    const Processor processor(std::nullopt);
    const RgbaImage image = pattern_rgba(7, 5, true);
    processor.save_image(image, dir / "named.tif", OutputFormat::png);
    // The \x89 escape ends at P, which is no hex digit, so the literal is exactly the eight bytes
    // of the PNG signature.
    EXPECT_EQ(read_file_bytes(dir / "named.tif").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(same_pixels(read_back_png(dir / "named.tif").rgba, image));
    processor.save_image(image, dir / "named.png", OutputFormat::tiff);
    EXPECT_TRUE(same_pixels(read_back_tiff(dir / "named.png").rgba, image));
}

TEST(SaveImage, ReplacesAnExistingFile) {
    TempDir dir;
    const Processor processor(std::nullopt);
    const fs::path destination = dir / "透明输出/out.png";
    // The folder has to be made here, because saving does not create it.
    fs::create_directories(destination.parent_path());
    processor.save_image(solid_rgba(3, 3, {1, 2, 3}), destination, OutputFormat::png);
    // A different size and pattern from the first image, so a file that was kept or only partly
    // overwritten cannot pass as the second one.
    const RgbaImage second = pattern_rgba(4, 6, true);
    processor.save_image(second, destination, OutputFormat::png);
    EXPECT_TRUE(same_pixels(read_back_png(destination).rgba, second));
    // The destination must be the sole entry: a temporary or backup file left beside it would show
    // up here.
    EXPECT_EQ(folder_entries(destination.parent_path()), std::vector<fs::path>{destination});
}

// A run makes its folder once, before its first file: a save whose folder is not there (removed
// during the run, or a file in its place) fails with the system's reason for the file it was to
// write, and makes no folder of its own.
TEST(SaveImage, IntoAFolderThatIsNotThereFailsNamingTheFileAndMakesNoFolder) {
    TempDir dir;
    write_file(dir / "plain file", "");
    const Processor processor(std::nullopt);
    const struct {
        fs::path destination;
        std::string reason;
    } cases[] = {
        {dir / "gone/sub/a.png", missing_folder_text()},
        {dir / "plain file/sub/a.png", file_for_a_folder_text()},
    };
    for (const auto& c : cases) {
        // Both writers have to report the same reason in the same form, the full path followed by
        // the system's text.
        for (const OutputFormat format : {OutputFormat::png, OutputFormat::tiff}) {
            SCOPED_TRACE(path_to_utf8(c.destination));
            EXPECT_THAT([&] { processor.save_image(pattern_rgba(2, 2, true), c.destination, format); },
                        ThrowsMessage<std::runtime_error>(path_to_utf8(c.destination) + ": " + c.reason));
        }
    }
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_TRUE(fs::is_regular_file(dir / "plain file"));
}

// The formats the program only reads have no writer: such a format names itself in the refusal,
// and nothing is written.
TEST(SaveImage, AFormatWithoutAWriterFailsAndWritesNothing) {
    TempDir dir;
    const Processor processor(std::nullopt);
    size_t read_only = 0;
    for (const ImageFormatRow& row : image_format_rows()) {
        // A row with an empty write entry is a format without a writer; the others are covered by
        // the saving tests or not at all here.
        if (row.write) continue;
        ++read_only;
        EXPECT_THAT([&] { processor.save_image(pattern_rgba(2, 2, true), dir / "a.img", row.format); },
                    ThrowsMessage<std::runtime_error>("不支持的输出格式：" + std::string(row.name)));
    }
    // Guards against an empty check: if each format gained a writer, the loop would skip every row
    // and the test would pass without having tried anything.
    EXPECT_GT(read_only, 0u);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{});
}

// Loading with a stand-in "magick" that records each call and delivers a prepared PNG.
class OpenImage : public ::testing::Test {
protected:
    // TMPDIR already points to this folder when the test body starts, so it has to exist before
    // the first conversion.
    void SetUp() override { fs::create_directories(dir / "tmp"); }
    // Runs after each test of the fixture, including those where the conversion fails, so every
    // route through open_image has to remove its temporary files.
    void TearDown() override { EXPECT_EQ(folder_entries(dir / "tmp"), std::vector<fs::path>{}); }

    // The script copies the prepared PNG to its fourth argument. That argument is the output path
    // with a PNG32: prefix, which the shell expansion strips; a change in the order of the
    // arguments passed to magick breaks these scripts.
    Processor processor_delivering(const RgbaImage& converted) {
        write_file(dir / "delivered.png", make_png(converted));
        return processor_running("cp '" + (dir / "delivered.png").string() + "' \"${4#PNG32:}\"");
    }
    // The call is logged before the body runs, so a script that fails still counts as called.
    // Script and delivered image have fixed names: a second processor made in the same test
    // replaces what the first one would run, so finish with one before making the next.
    Processor processor_running(const std::string& body) {
        write_script(dir / "bin/magick", "echo called >> '" + (dir / "calls.log").string() + "'\n" + body);
        return Processor(dir / "bin/magick");
    }
    bool magick_called() const { return fs::exists(dir / "calls.log"); }

    // Has to be declared before tmpdir, whose initializer uses it. Destruction runs in reverse, so
    // the variable's guard goes before the folder does.
    TempDir dir;
    ScopedEnvironmentVariable tmpdir{"TMPDIR", (dir / "tmp").string()};
};

TEST_F(OpenImage, ATiffTheDecoderReadsNeverGoesToImageMagick) {
    const RgbaImage image = pattern_rgba(6, 9, true);
    write_file(dir / "readable.tif", make_tiff(image));
    // The script would deliver a 1 x 1 image, so a wrong route shows in the pixels as well as in
    // the log. It is never meant to run, which is why this test needs no skip.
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
    // Only the last suffix of the file name counts, in any case. A name that is just ".tif" has no
    // extension for std::filesystem, and a ".tif" inside a folder name is ignored.
    const Case cases[] = {
        {"a.tif", true},   {"b.TIFF", true},      {"c.Tif", true},  {"d.tiff.jpg", false},
        {"e.jpg", false},  {"f.tif.png", false},  {".tif", false},  {"g.tif.d/h.png", false},
    };
    const RgbaImage delivered = pattern_rgba(3, 4, true);
    const Processor processor = processor_delivering(delivered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives each case, so without this a case that must not convert would see the
        // call of an earlier one. Removing a log that is not there is no error.
        fs::remove(dir / "calls.log");
        const fs::path source = dir / c.name;
        write_file(source, "no image format starts like this");
        if (c.converted) {
            const LoadedImage loaded = processor.open_image(source);
            EXPECT_TRUE(same_pixels(loaded.rgba, delivered));
            EXPECT_TRUE(magick_called());
        } else {
            // Without a conversion the decoder's own message has to reach the caller unchanged.
            EXPECT_THAT([&] { (void)processor.open_image(source); },
                        ThrowsMessage<std::runtime_error>(decoder_message(source)));
            EXPECT_FALSE(magick_called());
        }
    }
}

TEST_F(OpenImage, AConvertedImageHasRealAlphaWhenAnyAlphaIsBelow255) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    write_file(dir / "refused.tif", "no image format starts like this");
    RgbaImage translucent = solid_rgba(4, 4, {200, 10, 10});
    // One pixel a single step below opaque is enough. PNG32 output carries an alpha channel in any
    // case, so its presence says nothing and the values have to be examined.
    translucent.pixel(3, 3)[3] = 254;
    EXPECT_TRUE(processor_delivering(translucent).open_image(dir / "refused.tif").had_alpha);
    EXPECT_FALSE(processor_delivering(solid_rgba(4, 4, {200, 10, 10})).open_image(dir / "refused.tif").had_alpha);
}

// A missing file counts as one the decoder cannot read, so its suffix still sends it to
// ImageMagick and the error comes from there.
TEST_F(OpenImage, AVanishedTiffTakesTheImageMagickRoute) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    const fs::path gone = dir / "gone.tiff";
    EXPECT_THAT([&] { (void)Processor(std::nullopt).open_image(gone); }, ThrowsMessage<std::runtime_error>(NOT_FOUND));
    // The first argument is the source path with "[0]" appended, which selects the first image of
    // the file. What the script writes to stderr becomes the end of the message, without the
    // newline that echo adds.
    const Processor failing = processor_running("echo \"unable to open image '$1'\" >&2; exit 1");
    EXPECT_THAT([&] { (void)failing.open_image(gone); },
                ThrowsMessage<std::runtime_error>("ImageMagick 读取 TIFF 失败：unable to open image '" + gone.string() + "[0]'"));
}

TEST_F(OpenImage, AnUndecodableConversionFailsWithTheDecodersMessage) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    write_file(dir / "refused.tif", "no image format starts like this");
    // The same bytes under the same name elsewhere, for the message the decoder gives them.
    write_file(dir / "elsewhere/converted.png", "neither is this one");
    // The script exits with success, so the failure surfaces only when its output is decoded. The
    // two messages can match only because the decoder's text does not depend on the folder.
    const Processor processor = processor_running("printf 'neither is this one' > \"${4#PNG32:}\"");
    EXPECT_THAT([&] { (void)processor.open_image(dir / "refused.tif"); },
                ThrowsMessage<std::runtime_error>(decoder_message(dir / "elsewhere/converted.png")));
}

TEST(ApplyMode, ALoadingFailureFailsInEveryMode) {
    TempDir dir;
    write_file(dir / "broken.png", "no image format starts like this");
    const std::string expected = decoder_message(dir / "broken.png");
    const Processor processor(std::nullopt);
    // Loading comes before any choice by mode, so even the mode that changes nothing has to fail
    // with the decoder's text.
    for (const Mode mode : ALL_MODES) {
        EXPECT_THAT([&] { (void)processor.apply_mode(dir / "broken.png", {.mode = mode}); },
                    ThrowsMessage<std::runtime_error>(expected))
            << static_cast<int>(mode);
    }
}

TEST(ApplyMode, KeepModePassesTheLoadedImageThrough) {
    TempDir dir;
    // A white frame that background removal would clear, so unchanged pixels show that the step
    // was skipped.
    const RgbaImage image = framed_image({255, 255, 255}, {0, 0, 0});
    write_file(dir / "white.png", make_png(image));
    const ProcessedImage result = Processor(std::nullopt).apply_mode(dir / "white.png", {.mode = Mode::keep_alpha});
    EXPECT_TRUE(same_pixels(result.rgba, image));
    EXPECT_FALSE(result.background_removal_ran);
}

// The custom colour differs from the background in the rows for the fixed and automatic modes, so
// a mode that used it by mistake would give the wrong border. Automatic mode takes its colour from
// the picture and clears teal and white alike.
TEST(ApplyMode, EachBackgroundModeMattesWithItsColour) {
    struct Case {
        Mode mode;
        Rgb background;
        Rgb custom;
        bool border_cleared;
    };
    const Rgb white{255, 255, 255}, black{0, 0, 0}, teal{0, 128, 128};
    const Case cases[] = {
        {Mode::remove_white, white, black, true},        {Mode::remove_white, black, white, false},
        {Mode::remove_black, black, white, true},        {Mode::remove_black, white, black, false},
        {Mode::remove_custom_color, teal, teal, true},   {Mode::remove_custom_color, teal, white, false},
        {Mode::automatic, teal, white, true},            {Mode::automatic, white, black, true},
    };
    TempDir dir;
    const Processor processor(std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // For remove_white on black the centre is white, the very colour to be removed, yet (5, 5)
        // must stay opaque: a matching area enclosed by another colour is not cleared.
        const Rgb centre = c.background == black ? white : black;
        write_file(dir / "source.png", make_png(framed_image(c.background, centre)));
        const ProcessedImage processed = processor.apply_mode(
            dir / "source.png", {.mode = c.mode, .tolerance = Tolerance{20}, .custom_color = c.custom});
        // True also in the rows where nothing is cleared: the flag tells that the step ran, not
        // that it changed a pixel.
        EXPECT_TRUE(processed.background_removal_ran);
        const RgbaImage& result = processed.rgba;
        EXPECT_EQ(result.pixel(0, 0)[3], c.border_cleared ? 0 : 255);
        EXPECT_EQ(result.pixel(5, 5)[3], 255);
        // Clearing sets alpha only; the colour values beneath have to survive.
        EXPECT_EQ(result.rgb_at(0, 0), c.background) << "colour under the matte changed";
    }
}

TEST(ApplyMode, AutomaticModeKeepsRealTransparencyAsItIs) {
    TempDir dir;
    RgbaImage image = framed_image({255, 255, 255}, {0, 0, 0});
    // This single pixel is the difference from an opaque white frame, which automatic mode clears.
    image.pixel(5, 5)[3] = 254;
    write_file(dir / "translucent.png", make_png(image));
    const Processor processor(std::nullopt);
    const ProcessedImage result = processor.apply_mode(dir / "translucent.png", {.mode = Mode::automatic});
    EXPECT_TRUE(same_pixels(result.rgba, image));
    EXPECT_FALSE(result.background_removal_ran);
}

// The layout comes after the matte: trimmed to the object, fitted into the canvas, laid over the
// colour; the cut-out's own transparency is what the result reports.
TEST(ApplyMode, LaysTheCutOutOutAfterTheMatte) {
    TempDir dir;
    write_file(dir / "framed.png", make_png(framed_image({255, 255, 255}, {200, 0, 0})));
    ProcessOptions options{.mode = Mode::remove_white};
    options.layout = {.trim = Margin{2, false}, .canvas = CanvasSize{16, 10}, .background = Rgb{0, 0, 255}};
    const ProcessedImage processed = Processor(std::nullopt).apply_mode(dir / "framed.png", options);

    // The 4x4 square with 2 pixels around it is 8x8, placed unscaled in the middle of 16x10.
    RgbaImage expected = solid_rgba(16, 10, {0, 0, 255});
    // Centring puts the 8x8 piece at (16 - 8) / 2 = 4 and (10 - 8) / 2 = 1; the margin of 2 then
    // moves the square to x 6..9 and y 3..6.
    for (uint32_t y = 3; y < 7; ++y) {
        for (uint32_t x = 6; x < 10; ++x) set_pixel(expected, x, y, {200, 0, 0});
    }
    EXPECT_TRUE(same_pixels(processed.rgba, expected));
    // Counted on the 12x12 cut-out before trimming: all but the 16 pixels of the square. The
    // finished canvas is opaque and would give 0.
    EXPECT_EQ(processed.cutout_transparency.transparent, 144u - 16u);
    EXPECT_EQ(processed.cutout_transparency.total, 144u);
    // The cut-out's border, not the laid-out result's (whose blue fills it).
    EXPECT_EQ(processed.cutout_border.kept, 0u);
    // The outermost ring of 12x12 is 4 * 12 - 4 = 44 pixels, all of them cleared.
    EXPECT_EQ(processed.cutout_border.total, 44u);
}

// A format without transparency is laid over white unless a colour is chosen; the others stay
// transparent.
TEST(ApplyMode, AFormatWithoutTransparencyGetsAWhiteBackground) {
    TempDir dir;
    write_file(dir / "framed.png", make_png(framed_image({0, 0, 0}, {0, 200, 0})));
    const Processor processor(std::nullopt);
    for (const OutputFormat format : output_formats()) {
        SCOPED_TRACE(std::string(format_row(format).name));
        const ProcessedImage processed =
            processor.apply_mode(dir / "framed.png", {.mode = Mode::remove_black, .output_format = format});
        // JPEG is named by hand, so another format without transparency has to be added here, or
        // the loop will expect alpha 0 from it.
        const bool opaque = format == OutputFormat::jpeg;
        EXPECT_EQ(processed.rgba.pixel(0, 0)[3], opaque ? 255 : 0);
        if (opaque) {
            // The cleared corner still holds black beneath its zero alpha, so white here shows
            // that the background was really laid and alpha not just dropped.
            EXPECT_EQ(processed.rgba.rgb_at(0, 0), (Rgb{255, 255, 255}));
        }
    }
}

}  // namespace
}  // namespace vitrell::testing
