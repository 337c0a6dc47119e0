// A source's resolution and colour profile reach its output: read from every format that carries
// them, kept through the processor, written by the PNG and TIFF writers and read back by libpng
// and libtiff, written by the WebP and JPEG writers and read back by the program's own readers. A
// damaged block is left out and never fails the file.

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/icc_profile.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/image/image_metadata.hpp"
#include "engine/processor.hpp"
#include "readback.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/file_contents.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// 11811 pixels per metre is PNG's nearest to 300 per inch.
constexpr uint32_t DPI_300_PER_METRE = 11811;

// These tests build small image files in memory, save them to a temporary directory and compare
// the resolution and ICC profile that come out the other end with expected values. Some only read
// a file, some take it through the processor and a writer, and some call the writers or the
// metadata functions directly. Most walk a table of cases and reuse one file name within the loop,
// so a file has to be read back before the next case is written. An expected value is stated in
// the unit of the format under test, since the formats round differently.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Returns the path so that a call can stand inside the reader's argument. Most callers pass a name
// without an extension, such as "scan", so the reader has only the file's contents to tell the
// format by.
fs::path written(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const fs::path file = dir / name;
    write_file(file, bytes);
    return file;
}

// A 300 dpi scan with an embedded profile, as each format stores it.
struct Scan {
    const char* name;
    std::string file;
    // For PNG this is per centimetre although the file counts per metre: 11811 / 100 = 118.11.
    Resolution resolution;  // as the reader reports it, in the file's own unit
};

// The sources share one set of pixels and one profile and differ only in how their format states
// 300 dpi, so a test can expect the same result from each of them.
std::vector<Scan> scans(const std::string& profile) {
    const RgbaImage paper = pattern_rgba(40, 30);
    // Density unit 1 is dots per inch in JFIF.
    JpegSpec jpeg{.width = 40, .height = 30, .color = JpegColor::Rgb, .density = JpegDensity{1, 300, 300},
                  .icc_profile = profile};
    // The fixture's samples are 16 bits wide and the JPEG recipe takes bytes, so each is narrowed
    // on its own; the values have to lie within 0 to 255.
    for (uint16_t sample : rgba_samples(paper, true)) jpeg.samples.push_back(static_cast<uint8_t>(sample));
    const TiffPage tiff{.width = 40, .height = 30, .color = TiffColor::Rgb, .samples = rgba_samples(paper, true),
                        .resolution = TiffResolution{300, 300, RESUNIT_INCH}, .icc_profile = profile};
    // PNG has no inch unit: 300 / 0.0254 = 11811.02, stored as 11811. Read back, that is 299.9994
    // per inch, which is why later checks allow a tolerance.
    const PngSpec png{.width = 40, .height = 30, .color = PngColor::Rgb, .samples = rgba_samples(paper, true),
                      .pixels_per_metre = {{DPI_300_PER_METRE, DPI_300_PER_METRE}}, .icc_profile = profile};
    return {
        {"JPEG", make_jpeg(jpeg), {300, 300, ResolutionUnit::inch}},
        {"TIFF", make_tiff(tiff), {300, 300, ResolutionUnit::inch}},
        {"PNG", make_png(png), {118.11, 118.11, ResolutionUnit::centimetre}},
    };
}

// Brings a TIFF resolution to dots per inch whichever unit the writer kept: 118.11 per centimetre
// becomes 118.11 * 2.54 = 299.9994. A value in any other unit is returned as it is.
double per_inch(double value, uint16_t tiff_unit) { return tiff_unit == RESUNIT_CENTIMETER ? value * 2.54 : value; }

TEST(MetadataKept, EachFormatReportsTheResolutionAndProfileItCarries) {
    const std::string profile = make_icc_profile(3000, 1);
    TempDir dir;
    for (const Scan& scan : scans(profile)) {
        SCOPED_TRACE(scan.name);
        const DecodedImage read = read_image_file(written(dir, "scan", scan.file));
        // ASSERT rather than EXPECT, because the lines below dereference the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(read.metadata.resolution.has_value());
        EXPECT_NEAR(read.metadata.resolution->x, scan.resolution.x, 1e-3);
        EXPECT_NEAR(read.metadata.resolution->y, scan.resolution.y, 1e-3);
        EXPECT_EQ(read.metadata.resolution->unit, scan.resolution.unit);
        EXPECT_EQ(read.metadata.icc_profile, bytes_of(profile));
    }
    // WebP states no resolution of its own; its profile is a chunk.
    const std::string webp = with_webp_chunks(make_webp(pattern_rgba(8, 8), true), "", profile);
    const DecodedImage read = read_image_file(written(dir, "photo.webp", webp));
    // Comparing the whole ImageMetadata covers the absent resolution and the profile in one step,
    // and also that no profile was marked as dropped.
    EXPECT_EQ(read.metadata, (ImageMetadata{std::nullopt, bytes_of(profile)}));
}

// Each source is processed once per mode and the one result is saved in both formats, so a
// difference between PNG and TIFF can only come from the writing or the reading back.
TEST(MetadataKept, AScanComesOutAt300DpiWithTheSameProfileInPngAndTiff) {
    const std::string profile = make_icc_profile(3000, 7);
    const Processor processor(std::nullopt);
    TempDir dir;
    for (const Scan& scan : scans(profile)) {
        // Whether the background is removed or the image passed through, the metadata goes along.
        for (const Mode mode : {Mode::automatic, Mode::keep_alpha}) {
            SCOPED_TRACE(std::string(scan.name) + (mode == Mode::automatic ? ", background removed" : ", passed"));
            // The result holds the pixels and the metadata together, so save_image is given no
            // metadata separately here.
            const ProcessedImage processed =
                processor.apply_mode(written(dir, "scan", scan.file), ProcessOptions{.mode = mode});
            // As a run saves it.
            processor.save_image(processed, dir / "out.png", {.output_format = OutputFormat::png});
            processor.save_image(processed, dir / "out.tif", {.output_format = OutputFormat::tiff});

            const PngMetadataReadback png = read_back_png_metadata(dir / "out.png");
            // Each source has to arrive at the same whole number: 300 per inch gives 11811.02 and
            // rounds to 11811, while 118.11 per centimetre times 100 gives 11811. Hence an exact
            // comparison.
            EXPECT_EQ(png.physical_size, (std::array<uint32_t, 3>{DPI_300_PER_METRE, DPI_300_PER_METRE,
                                                                  PNG_RESOLUTION_METER}));
            EXPECT_EQ(png.icc_profile, profile);
            // The added chunks must not disturb the pixels, so these are compared as well.
            EXPECT_TRUE(same_pixels(read_back_png(dir / "out.png").rgba, processed.rgba));

            const TiffReadback tiff = read_back_tiff(dir / "out.tif");
            ASSERT_TRUE(tiff.resolution.has_value());
            // The tolerance covers the scan that came from PNG, whose 118.11 per centimetre
            // amounts to 299.9994 per inch.
            EXPECT_NEAR(per_inch((*tiff.resolution)[0], tiff.resolution_unit), 300, 0.01);
            EXPECT_NEAR(per_inch((*tiff.resolution)[1], tiff.resolution_unit), 300, 0.01);
            EXPECT_EQ(tiff.icc_profile, profile);
            EXPECT_TRUE(same_pixels(tiff.rgba, processed.rgba));
        }
    }
}

TEST(MetadataKept, AScanComesOutAt300DpiWithTheSameProfileInWebpAndJpeg) {
    const std::string profile = make_icc_profile(3000, 9);
    const Processor processor(std::nullopt);
    TempDir dir;
    for (const Scan& scan : scans(profile)) {
        SCOPED_TRACE(scan.name);
        const ProcessedImage processed =
            processor.apply_mode(written(dir, "scan", scan.file), ProcessOptions{.mode = Mode::automatic});
        for (const OutputFormat format : {OutputFormat::webp, OutputFormat::jpeg}) {
            // This overload takes pixels, format and metadata separately. Both formats go to the
            // same extensionless file, so it is read back before the loop moves on.
            processor.save_image(processed.rgba, dir / "out", format, processed.metadata);
            const ImageMetadata back = read_image_file(dir / "out").metadata;
            ASSERT_TRUE(back.resolution.has_value());
            const double factor = back.resolution->unit == ResolutionUnit::centimetre ? 2.54 : 1;
            // Half a dot of tolerance is needed for JPEG's whole numbers: 118.11 per centimetre is
            // stored as 118, and 118 * 2.54 = 299.72.
            EXPECT_NEAR(back.resolution->x * factor, 300, 0.5);
            EXPECT_NEAR(back.resolution->y * factor, 300, 0.5);
            EXPECT_EQ(back.icc_profile, bytes_of(profile));
        }
    }
}

// WebP states a resolution in an EXIF chunk, and only one in a real unit; JPEG's JFIF density
// holds whole numbers in either unit or an aspect ratio. The profile goes along unchanged.
TEST(MetadataKept, WebpAndJpegCarryWhatTheirFormatsHold) {
    struct Case {
        // The resolution handed to both writers; the two below are what each format should give
        // back, with nullopt where it states none.
        std::optional<Resolution> resolution;
        std::optional<Resolution> webp;
        std::optional<Resolution> jpeg;
    };
    // The rows show what is lost. JPEG rounds 118.11 to 118 and caps 100000 at 65535, the most its
    // 16-bit field holds, leaving the 72 on the other axis alone. WebP keeps both of those but
    // drops the 2 to 1 ratio, which has no real unit.
    const Case cases[] = {
        {Resolution{300, 150, ResolutionUnit::inch}, Resolution{300, 150, ResolutionUnit::inch},
         Resolution{300, 150, ResolutionUnit::inch}},
        {Resolution{118.11, 118.11, ResolutionUnit::centimetre}, Resolution{118.11, 118.11, ResolutionUnit::centimetre},
         Resolution{118, 118, ResolutionUnit::centimetre}},
        {Resolution{2, 1, ResolutionUnit::unknown}, std::nullopt, Resolution{2, 1, ResolutionUnit::unknown}},
        {Resolution{100000, 72, ResolutionUnit::inch}, Resolution{100000, 72, ResolutionUnit::inch},
         Resolution{65535, 72, ResolutionUnit::inch}},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    // Two empty resolutions match, and an empty one never matches a stated one. Otherwise both
    // axes must agree within 1e-6 and the units must be equal, so the same numbers in another unit
    // do not pass.
    const auto near = [](const std::optional<Resolution>& actual, const std::optional<Resolution>& expected) {
        if (!actual || !expected) return actual.has_value() == expected.has_value();
        return std::abs(actual->x - expected->x) < 1e-6 && std::abs(actual->y - expected->y) < 1e-6 &&
               actual->unit == expected->unit;
    };
    const std::string profile = make_icc_profile(700, 4);
    const RgbaImage image = pattern_rgba(12, 10, true);
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution ? std::to_string(c.resolution->x) + " x " + std::to_string(c.resolution->y)
                                  : std::string("no resolution"));
        // Each resolution is tried with and without a profile, since either can be present alone;
        // an empty vector stands for no profile.
        for (const bool with_profile : {false, true}) {
            const ImageMetadata metadata{c.resolution, with_profile ? bytes_of(profile) : std::vector<uint8_t>{}};
            write_webp({image, dir / "out.webp", metadata});
            write_jpeg({image, dir / "out.jpg", metadata});
            const ImageMetadata webp = read_image_file(dir / "out.webp").metadata;
            const ImageMetadata jpeg = read_image_file(dir / "out.jpg").metadata;
            EXPECT_TRUE(near(webp.resolution, c.webp));
            EXPECT_TRUE(near(jpeg.resolution, c.jpeg));
            // The expected value is the profile that was handed in, so the runs without one also
            // check that none is made up.
            EXPECT_EQ(webp.icc_profile, metadata.icc_profile);
            EXPECT_EQ(jpeg.icc_profile, metadata.icc_profile);
            // The EXIF chunk names the software always and states a resolution only in a real unit.
            const std::string webp_bytes = read_file_bytes(dir / "out.webp");
            // VP8X is the extended header that a WebP file needs before it can hold optional
            // chunks. The software name alone calls for it, so it is expected even with no
            // resolution and no profile.
            EXPECT_NE(webp_bytes.find("VP8X"), std::string::npos);
            EXPECT_EQ(webp_bytes.find("ICCP") != std::string::npos, with_profile);
        }
    }
}

TEST(MetadataKept, ThePngChunksComeInTheFormatsOrderAndOnlyWithMetadataBesideTheSoftwareName) {
    TempDir dir;
    const RgbaImage image = pattern_rgba(9, 7, true);
    write_png({image, dir / "bare.png"});
    // The full list is compared, so an extra chunk fails the test just as a missing one does.
    EXPECT_EQ(read_back_png_metadata(dir / "bare.png").chunk_types, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));

    const ImageMetadata metadata{Resolution{300, 300, ResolutionUnit::inch}, bytes_of(make_icc_profile(500, 3))};
    write_png({image, dir / "kept.png", metadata});
    // PNG requires iCCP and pHYs to come before the first IDAT, so the order matters here and not
    // only the presence.
    EXPECT_EQ(read_back_png_metadata(dir / "kept.png").chunk_types,
              (std::vector<std::string>{"IHDR", "tEXt", "iCCP", "pHYs", "IDAT", "IEND"}));
    EXPECT_TRUE(same_pixels(read_back_png(dir / "kept.png").rgba, image));

    // The TIFF counterpart: without metadata the tags must be absent, not filled with a default
    // such as 72 dpi.
    write_tiff({image, dir / "bare.tif"});
    const TiffReadback bare = read_back_tiff(dir / "bare.tif");
    EXPECT_FALSE(bare.resolution.has_value());
    EXPECT_TRUE(bare.icc_profile.empty());
}

// The same resolution goes through both writers: PNG has to convert it to metres, while TIFF can
// keep the unit it was given.
TEST(MetadataKept, EachUnitIsWrittenAsTheOutputFormatStatesIt) {
    struct Case {
        Resolution resolution;
        std::array<uint32_t, 3> png;  // pHYs: x, y, unit
        uint16_t tiff_unit;
    };
    // 150 per inch is 150 / 0.0254 = 5905.51 and must become 5906, so the PNG writer has to round
    // and not cut off. 40 per centimetre times 100 is 4000. A bare ratio is not scaled at all.
    // Where the axes differ, as in 300 by 150, swapping them would show.
    const Case cases[] = {
        {{300, 150, ResolutionUnit::inch}, {11811, 5906, PNG_RESOLUTION_METER}, RESUNIT_INCH},
        {{40, 40, ResolutionUnit::centimetre}, {4000, 4000, PNG_RESOLUTION_METER}, RESUNIT_CENTIMETER},
        {{2, 1, ResolutionUnit::unknown}, {2, 1, PNG_RESOLUTION_UNKNOWN}, RESUNIT_NONE},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution.x) + " x " + std::to_string(c.resolution.y));
        const RgbaImage image = pattern_rgba(3, 2);
        const ImageMetadata metadata{c.resolution, {}};
        write_png({image, dir / "out.png", metadata});
        write_tiff({image, dir / "out.tif", metadata});
        EXPECT_EQ(read_back_png_metadata(dir / "out.png").physical_size, c.png);
        const TiffReadback tiff = read_back_tiff(dir / "out.tif");
        // Exact equality works because these values are whole numbers that a float holds exactly;
        // 118.11 would need a tolerance. An empty optional compares unequal, so no check for a
        // value is needed first.
        EXPECT_EQ(tiff.resolution, (std::array<float, 2>{float(c.resolution.x), float(c.resolution.y)}));
        EXPECT_EQ(tiff.resolution_unit, c.tiff_unit);
    }
}

// Resolution belongs to an axis, so when rows become columns the two numbers have to change places
// with them. The first half goes through a real file, the second calls oriented() for each
// orientation.
TEST(MetadataKept, AQuarterTurnSwapsTheResolutionAcrossAndDown) {
    const TiffPage page{.width = 4, .height = 2, .color = TiffColor::Rgb, .samples = rgba_samples(pattern_rgba(4, 2), true),
                        .orientation = ORIENTATION_RIGHTTOP, .resolution = TiffResolution{300, 150, RESUNIT_INCH}};
    TempDir dir;
    const LoadedImage loaded = Processor(std::nullopt).open_image(written(dir, "turned.tif", make_tiff(page)));
    // The page is stored 4 wide and 2 high, so a width of 2 shows that the pixels were turned.
    // Without that, the swapped resolution below would be wrong for the image.
    ASSERT_EQ(loaded.rgba.width(), 2u);
    EXPECT_EQ(loaded.metadata.resolution, (Resolution{150, 300, ResolutionUnit::inch}));

    struct Case {
        Orientation orientation;
        bool swapped;
    };
    // The four orientations that exchange rows and columns swap the values; mirroring or turning
    // by half leaves each value on its own axis.
    const Case cases[] = {{Orientation::upright, false},     {Orientation::mirrored, false},
                          {Orientation::upside_down, false}, {Orientation::mirrored_upside_down, false},
                          {Orientation::transposed, true},   {Orientation::turned_right, true},
                          {Orientation::transversed, true},  {Orientation::turned_left, true}};
    for (const Case& c : cases) {
        // Two bytes are no valid profile, but oriented() is expected to pass them along untouched,
        // whatever the turn.
        const ImageMetadata turned = oriented(ImageMetadata{Resolution{72, 96, ResolutionUnit::inch}, {1, 2}}, c.orientation);
        EXPECT_EQ(turned.resolution, (c.swapped ? Resolution{96, 72, ResolutionUnit::inch}
                                                : Resolution{72, 96, ResolutionUnit::inch}))
            << int(c.orientation);
        EXPECT_EQ(turned.icc_profile, (std::vector<uint8_t>{1, 2}));
    }
}

TEST(MetadataKept, OnlyAResolutionThatSaysSomethingIsKept) {
    // NaN makes every ordered comparison false, so a test such as x <= 0 would not catch it. That
    // is why it has its own row beside zero and negative values.
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    constexpr double INFINITE = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        double y;
        ResolutionUnit unit;
        bool kept;
    };
    // Without a real unit only the ratio carries meaning: 3 by 2 describes oblong pixels and is
    // kept, 72 by 72 says no more than square and is dropped. With a real unit even 1 by 1 counts.
    // One bad axis is enough to reject the pair.
    const Case cases[] = {
        {300, 300, ResolutionUnit::inch, true},       {1, 1, ResolutionUnit::centimetre, true},
        {3, 2, ResolutionUnit::unknown, true},         {72, 72, ResolutionUnit::unknown, false},
        {0, 300, ResolutionUnit::inch, false},         {300, -1, ResolutionUnit::inch, false},
        {NOT_A_NUMBER, 300, ResolutionUnit::inch, false}, {300, INFINITE, ResolutionUnit::inch, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolution_of(c.x, c.y, c.unit).has_value(), c.kept) << c.x << " x " << c.y;
    }
}

// Each file is intact apart from one block. The base recipes carry no resolution or profile, so
// whatever turned up in the result would have come from the damaged block.
TEST(MetadataKept, ADamagedBlockIsLeftOutAndNeverFailsTheFile) {
    const RgbaImage image = pattern_rgba(24, 16);
    const std::string profile = make_icc_profile(600, 5);
    JpegSpec jpeg{.width = 24, .height = 16, .color = JpegColor::Rgb};
    for (uint16_t sample : rgba_samples(image, true)) jpeg.samples.push_back(static_cast<uint8_t>(sample));
    // Changes a copy of the recipe, so that the damage of one case does not carry over into the
    // next.
    const auto jpeg_with = [&](auto change) {
        JpegSpec recipe = jpeg;
        change(recipe);
        return make_jpeg(recipe);
    };
    const TiffPage tiff{.width = 24, .height = 16, .color = TiffColor::Rgb, .samples = rgba_samples(image, true)};
    const auto tiff_with = [&](auto change) {
        TiffPage page = tiff;
        change(page);
        return make_tiff(page);
    };
    // A PNG chunk placed right after IHDR (signature 8 bytes, IHDR 25).
    const auto png_with = [&](const std::string& chunk) { return make_png(image).insert(33, chunk); };
    // An ICC profile states its own length in its first four bytes. Cutting 8 bytes off the end
    // leaves that number as it was, so a profile of 600 bytes still claims 600 with 592 present.
    std::string cut_profile = profile;
    cut_profile.resize(profile.size() - 8);  // the header states more than there is
    std::string unsigned_profile = profile;
    // Bytes 36 to 39 of an ICC header hold the fixed signature "acsp". The length stays right, so
    // only the signature can give this profile away.
    unsigned_profile.replace(36, 4, "xxxx");

    struct Case {
        const char* name;
        std::string file;
        DroppedProfile dropped;  // a damaged profile is said to be left out
    };
    constexpr DroppedProfile NONE = DroppedProfile::none;
    constexpr DroppedProfile DAMAGED = DroppedProfile::unusable;
    // Only a lost profile is reported; an unusable resolution disappears without a mark, hence
    // NONE in those rows. Strings with zero bytes inside are given an explicit length, such as 14
    // for the ICC segment header, because a plain literal would end at the first zero. The zero
    // pHYs is two 4-byte zeros and unit 1, the metre, so its length is right and only its values
    // are bad.
    const Case cases[] = {
        {"JPEG: ICC segment numbered 2 of 1",
         jpeg_with([&](JpegSpec& r) { r.markers.push_back({0xE2, std::string("ICC_PROFILE\0\2\1", 14) + profile}); }),
         DAMAGED},
        {"JPEG: ICC segments holding text", jpeg_with([](JpegSpec& r) { r.icc_profile = "not a colour profile"; }),
         DAMAGED},
        {"JPEG: profile shorter than its header states", jpeg_with([&](JpegSpec& r) { r.icc_profile = cut_profile; }),
         DAMAGED},
        {"JPEG: profile without its signature", jpeg_with([&](JpegSpec& r) { r.icc_profile = unsigned_profile; }),
         DAMAGED},
        {"JPEG: density of an unknown unit", jpeg_with([](JpegSpec& r) { r.density = JpegDensity{7, 300, 300}; }),
         NONE},
        {"JPEG: density of zero", jpeg_with([](JpegSpec& r) { r.density = JpegDensity{1, 0, 0}; }), NONE},
        {"PNG: iCCP whose data does not inflate", png_with(png_chunk("iCCP", std::string("icc\0\0not deflate", 16))),
         DAMAGED},
        {"PNG: pHYs of the wrong length", png_with(png_chunk("pHYs", "short")), NONE},
        {"PNG: pHYs of zero pixels per metre", png_with(png_chunk("pHYs", std::string(8, '\0') + '\1')), NONE},
        {"TIFF: profile tag holding text", tiff_with([](TiffPage& p) { p.icc_profile = "not a colour profile"; }),
         DAMAGED},
        {"TIFF: profile without its signature", tiff_with([&](TiffPage& p) { p.icc_profile = unsigned_profile; }),
         DAMAGED},
        {"TIFF: resolution of zero", tiff_with([](TiffPage& p) { p.resolution = TiffResolution{0, 0, RESUNIT_INCH}; }),
         NONE},
        {"WebP: ICCP chunk of noise", with_webp_chunks(make_webp(image, true), "", "noise"), DAMAGED},
        {"WebP: profile shorter than its header states", with_webp_chunks(make_webp(image, true), "", cut_profile),
         DAMAGED},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage read = read_image_file(written(dir, "damaged", c.file));
        // The size shows that the image itself was still decoded, not merely that nothing was
        // thrown.
        EXPECT_EQ(read.rgba.width(), 24u);
        EXPECT_EQ(read.rgba.height(), 16u);
        EXPECT_EQ(read.metadata, (ImageMetadata{std::nullopt, {}, c.dropped}));
    }
}

// A PNG whose iCCP chunk holds `profile`, assembled here: libpng's writer refuses a profile as
// large as some of these.
std::string png_with_profile(const RgbaImage& image, const std::string& profile) {
    // compressBound gives the worst case for this input length, so compress2 cannot run out of
    // room even if the profile does not shrink.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(profile.size())));
    // Goes in as the buffer's capacity and comes back as the number of bytes written, which is why
    // only that many are copied below.
    uLongf packed_size = static_cast<uLongf>(packed.size());
    // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(profile.data()),
                        static_cast<uLong>(profile.size()), Z_BEST_SPEED),
              Z_OK);
    // An iCCP chunk starts with a profile name, its terminating zero and a compression method,
    // where 0 means deflate. The explicit length of 5 keeps both zeros.
    const std::string data = std::string("icc\0\0", 5) + std::string(packed.begin(), packed.begin() + packed_size);
    return make_png(image).insert(33, png_chunk("iCCP", data));  // right after IHDR
}

// Every output is RGB: a profile for grey or CMYK colour would misdescribe it. Every format takes
// profiles up to the one limit, whichever format the source is; above it, or in another colour
// space, the profile is left out and the metadata says so.
TEST(MetadataKept, AProfileIsKeptOnlyInRgbAndUpToOneLimitForEverySourceFormat) {
    const RgbaImage image = pattern_rgba(8, 6);
    std::string grey = make_icc_profile(600, 2);
    // Bytes 16 to 19 of an ICC header name the colour space. Nothing else changes, so the profile
    // stays well formed and is expected to be dropped as other_colour_space, not as unusable.
    grey.replace(16, 4, "GRAY");
    std::string cmyk = make_icc_profile(600, 3);
    cmyk.replace(16, 4, "CMYK");
    // make_icc_profile rounds up to a multiple of four.
    const std::string largest = make_icc_profile(LARGEST_ICC_PROFILE - 3, 4);
    ASSERT_LE(largest.size(), LARGEST_ICC_PROFILE);
    // One byte over the limit, and rounding can only take it further, so this one is always too
    // large.
    const std::string too_large = make_icc_profile(LARGEST_ICC_PROFILE + 1, 5);

    JpegSpec grey_jpeg{.width = 8, .height = 6, .color = JpegColor::Grey, .icc_profile = grey};
    // One sample per pixel, as the image is grey.
    grey_jpeg.samples.assign(8 * 6, 128);
    std::vector<uint16_t> grey_samples(8 * 6, 128);
    PngSpec grey_png{.width = 8, .height = 6, .color = PngColor::Grey, .samples = grey_samples, .icc_profile = grey};
    const TiffPage grey_tiff{.width = 8, .height = 6, .color = TiffColor::Grey, .samples = grey_samples,
                             .icc_profile = grey};
    const TiffPage rgb_tiff{.width = 8, .height = 6, .color = TiffColor::Rgb, .samples = rgba_samples(image, true)};
    const auto tiff_with = [&](const std::string& profile) {
        TiffPage page = rgb_tiff;
        page.icc_profile = profile;
        return make_tiff(page);
    };
    const auto webp_with = [&](const std::string& profile) {
        return with_webp_chunks(make_webp(image, true), "", profile);
    };
    struct Case {
        const char* name;
        std::string file;
        DroppedProfile dropped;
    };
    // The grey profiles do fit their own grey images and are still dropped, because it is the RGB
    // output they would describe. The size rows come in pairs either side of the limit, and a
    // profile over it counts as unusable just like a damaged one.
    const Case cases[] = {
        {"JPEG, grey with a grey profile", make_jpeg(grey_jpeg), DroppedProfile::other_colour_space},
        {"PNG, grey with a grey profile", make_png(grey_png), DroppedProfile::other_colour_space},
        {"TIFF, grey with a grey profile", make_tiff(grey_tiff), DroppedProfile::other_colour_space},
        {"WebP with a CMYK profile", webp_with(cmyk), DroppedProfile::other_colour_space},
        {"PNG with the largest profile", png_with_profile(image, largest), DroppedProfile::none},
        {"TIFF with the largest profile", tiff_with(largest), DroppedProfile::none},
        {"WebP with the largest profile", webp_with(largest), DroppedProfile::none},
        {"PNG with a larger one", png_with_profile(image, too_large), DroppedProfile::unusable},
        {"TIFF with a larger one", tiff_with(too_large), DroppedProfile::unusable},
        {"WebP with a larger one", webp_with(too_large), DroppedProfile::unusable},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage read = read_image_file(written(dir, "source", c.file));
        // Dropping a profile, even an oversized one, must still leave a readable image.
        EXPECT_EQ(read.rgba.width(), 8u);
        EXPECT_EQ(read.metadata.dropped_profile, c.dropped);
        // The rows that expect a profile to be kept were all built with `largest`, so its size is
        // the only one a kept profile can have. A dropped profile must leave no bytes behind.
        EXPECT_EQ(read.metadata.icc_profile.size(), c.dropped == DroppedProfile::none ? largest.size() : 0u);
    }
}

}  // namespace
}  // namespace vitrell::testing
