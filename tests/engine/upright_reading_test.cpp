// Reading a file turns its image upright as its orientation tag says, once, for every format that
// carries one, so that the matte, the preview and the output all see the image as it is meant to be seen.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/image/orientation.hpp"
#include "engine/processor.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 BLUE{0, 0, 255, 255};

// JPEG coding is lossy, so each colour channel may be off by up to 8, while alpha must match
// exactly. The subtraction promotes both channels to int, so a channel below the expected one
// gives a small negative number and does not wrap. The casts in the messages print a number and
// not a character.
void expect_near(Rgba8 actual, Rgba8 expected) {
    EXPECT_LE(std::abs(actual.r - expected.r), 8) << int(actual.r);
    EXPECT_LE(std::abs(actual.g - expected.g), 8) << int(actual.g);
    EXPECT_LE(std::abs(actual.b - expected.b), 8) << int(actual.b);
    EXPECT_EQ(actual.a, expected.a);
}

// A phone photo as a camera stores it: 451 wide, 300 high, the top 100 rows red (the sky side of
// the scene), the rest blue; orientation 6 says it is meant to be seen turned a quarter clockwise.
JpegSpec phone_photo(std::optional<int> orientation) {
    JpegSpec recipe{.width = 451, .height = 300, .color = JpegColor::Rgb, .exif_orientation = orientation};
    for (uint32_t y = 0; y < recipe.height; ++y) {
        for (uint32_t x = 0; x < recipe.width; ++x) {
            const Rgba8 colour = y < 100 ? RED : BLUE;
            // Samples go in row by row, three per pixel with no alpha, which makes 451 x 300 x 3 =
            // 405900 of them.
            recipe.samples.insert(recipe.samples.end(), {colour.r, colour.g, colour.b});
        }
    }
    return recipe;
}

// Returns the path so that a test can write a file and read it back in one expression. The loops
// below pass the same name each round, so only the latest bytes are on disk.
fs::path written(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const fs::path file = dir / name;
    write_file(file, bytes);
    return file;
}

TEST(UprightReading, APhonePhotoTurnedAQuarterComesOutUprightForEveryCaller) {
    TempDir dir;
    const fs::path photo = written(dir, "phone.jpg", make_jpeg(phone_photo(6)));
    const DecodedImage read = read_image_file(photo);
    const LoadedImage opened = Processor(std::nullopt).open_image(photo);
    // Both ways of opening a file are held to the same points, so a turn left out or made twice in
    // either one shows here.
    for (const RgbaImage* image : {&read.rgba, &opened.rgba}) {
        // Fatal, because the points below lie outside an image that kept its stored 451 x 300
        // size.
        ASSERT_EQ(image->width(), 300u);
        ASSERT_EQ(image->height(), 451u);
        // The stored top rows are seen as the right-hand columns.
        expect_near(pixel_at(*image, 299, 0), RED);
        // A stored pixel (x, y) is seen at (299 - y, x). Column 210 is therefore stored row 89,
        // inside the red rows 0 to 99, and column 180 is row 119, in the blue. The points stay
        // clear of the border at row 100, where lossy coding mixes the two colours.
        expect_near(pixel_at(*image, 210, 450), RED);
        expect_near(pixel_at(*image, 0, 0), BLUE);
        expect_near(pixel_at(*image, 180, 225), BLUE);
    }
    EXPECT_EQ(read.orientation, Orientation::upright) << "the turn was applied; nothing is left to apply";
    EXPECT_TRUE(same_pixels(read.rgba, opened.rgba));
}

TEST(UprightReading, AJpegIsTurnedExactlyAsItsExifTagSays) {
    TempDir dir;
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE("orientation " + std::to_string(tag));
        const std::string jpeg = make_jpeg(phone_photo(tag));
        // read_jpeg leaves the pixels in stored order and only reports the tag, while
        // read_image_file applies it. Both decode the same bytes, so the comparison below can be
        // exact although JPEG is lossy.
        const DecodedImage stored = read_jpeg(as_bytes(jpeg));
        EXPECT_EQ(stored.orientation, orientation_from_tag(tag));
        const DecodedImage shown = read_image_file(written(dir, "photo.jpg", jpeg));
        EXPECT_TRUE(same_pixels(shown.rgba, oriented(stored.rgba.clone(), *orientation_from_tag(tag))));
    }
}

TEST(UprightReading, ATiffIsTurnedOnceWhicheverWayItsPixelsAreDecoded) {
    // libtiff's RGBA interface can flip rows itself; each path must give the stored order, which the
    // tag then turns once.
    struct Path {
        const char* name;
        TiffPage page;
    };
    const RgbaImage pattern = pattern_rgba(7, 5);
    std::vector<uint16_t> ink;  // CMYK: each pixel's own values, black kept at none
    for (uint16_t sample : rgba_samples(pattern, true)) {
        ink.push_back(sample);
        // Runs after every third ink value: sizes 3, 7, 11 and so on leave 3 when divided by 4,
        // and the added zero completes the pixel's group of four. The 35 pixels thus grow from 105
        // samples to 140.
        if (ink.size() % 4 == 3) ink.push_back(0);
    }
    const Path paths[] = {
        {"stripped RGB, read directly", {.width = 7, .height = 5, .color = TiffColor::Rgb,
                                         .samples = rgba_samples(pattern, true)}},
        {"tiled RGB, through the RGBA interface", {.width = 7, .height = 5, .color = TiffColor::Rgb,
                                                   .samples = rgba_samples(pattern, true), .tile_size = 16}},
        {"stripped CMYK, through the RGBA interface", {.width = 7, .height = 5, .color = TiffColor::Cmyk,
                                                       .samples = ink}},
        {"planar CMYK, through the RGBA interface", {.width = 7, .height = 5, .color = TiffColor::Cmyk,
                                                     .planar = true, .samples = ink}},
    };
    TempDir dir;
    for (const Path& path : paths) {
        // The reference comes from the reader and not from the pattern, since turning CMYK into
        // RGB need not give back the pattern's numbers. It is read once per path, with the page's
        // orientation as the table left it.
        const RgbaImage stored = read_tiff(as_bytes(make_tiff(path.page))).rgba;
        for (uint16_t tag = 1; tag <= 8; ++tag) {
            SCOPED_TRACE(std::string(path.name) + ", orientation " + std::to_string(tag));
            // A copy, so that each round differs from the table's page in its tag alone.
            TiffPage page = path.page;
            page.orientation = tag;
            const std::string tiff = make_tiff(page);
            EXPECT_TRUE(same_pixels(read_tiff(as_bytes(tiff)).rgba, stored)) << "the reader turned the pixels";
            const DecodedImage shown = read_image_file(written(dir, "page.tif", tiff));
            // Comparing with one turn of the reference catches both a missing and a doubled turn.
            // The reference is cloned because it has to last for all eight tags.
            EXPECT_TRUE(same_pixels(shown.rgba, oriented(stored.clone(), *orientation_from_tag(tag))));
        }
    }
}

TEST(UprightReading, AWebpIsTurnedAsItsExifChunkSays) {
    const RgbaImage stored = pattern_rgba(6, 4);
    // The second frame is one flat colour, so a reader that took it, or mixed it in, could not
    // match the pattern.
    const RgbaImage frames[] = {stored.clone(), solid_rgba(6, 4, {1, 2, 3, 255})};
    struct Case {
        const char* name;
        std::string webp;
        std::string exif;
        Orientation expected;
    };
    const Case cases[] = {
        {"still, turned left", make_webp(stored, true), exif_with_orientation(8, false), Orientation::turned_left},
        {"still, Exif with its JPEG prefix", make_webp(stored, true), exif_with_orientation(3, true),
         Orientation::upside_down},
        {"animation's first frame", make_animated_webp(frames), exif_with_orientation(6, false),
         Orientation::turned_right},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage shown = read_image_file(written(dir, "image.webp", with_webp_chunks(c.webp, c.exif, "")));
        // The stills are written lossless, so the pattern itself can serve as the exact reference.
        // At 6 x 4 a quarter turn also changes the size to 4 x 6.
        EXPECT_TRUE(same_pixels(shown.rgba, oriented(stored.clone(), c.expected)));
    }
}

TEST(UprightReading, APngIsTurnedAsItsExifChunkSaysBeforeOrAfterItsImageData) {
#if !defined(PNG_eXIf_SUPPORTED) && !defined(PNG_STORE_UNKNOWN_CHUNKS_SUPPORTED)
    // libpng can hand over the chunk through its own eXIf support or as a kept unknown chunk. A
    // build with neither cannot show the orientation, so the test ends here.
    GTEST_SKIP() << "this libpng reads no eXIf chunk";
#endif
    const RgbaImage stored = pattern_rgba(6, 4);
    const std::string png = make_png(stored);
    // After the signature (8 bytes) and IHDR (25 bytes), or before IEND (the last 12).
    const auto before_data = [&](const std::string& exif) { return std::string(png).insert(33, png_chunk("eXIf", exif)); };
    // IEND has no data, so its length, type and checksum take 4 + 4 + 4 = 12 bytes. A chunk put
    // there is met only after the rows have been read, so a reader cannot settle the orientation
    // from what precedes the image data.
    const auto after_data = [&](const std::string& exif) {
        return std::string(png).insert(png.size() - 12, png_chunk("eXIf", exif));
    };
    struct Case {
        const char* name;
        std::string file;
        Orientation expected;
    };
    // The noise is five bytes long, shorter than the eight-byte TIFF header that an Exif block
    // starts with, so it must count as no orientation at all.
    const Case cases[] = {
        {"before the image data, turned left", before_data(exif_with_orientation(8, false)), Orientation::turned_left},
        {"before the image data, upside down", before_data(exif_with_orientation(3, false)), Orientation::upside_down},
        {"after the image data, turned right", after_data(exif_with_orientation(6, false)), Orientation::turned_right},
        {"a block of noise", before_data("noise"), Orientation::upright},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage shown = read_image_file(written(dir, "image.png", c.file));
        EXPECT_TRUE(same_pixels(shown.rgba, oriented(stored.clone(), c.expected)));
    }
}

TEST(UprightReading, ADamagedOrMeaninglessOrientationLeavesTheImageAsStoredAndNeverFailsIt) {
    const JpegSpec plain = phone_photo(std::nullopt);
    const std::string stored_order = make_jpeg(plain);
    // Each call starts from the same untagged recipe and adds one APP1 segment (marker 0xE1), so
    // the payload is the only difference between the JPEG cases.
    const auto with_app1 = [&](std::string payload) {
        JpegSpec recipe = plain;
        recipe.markers.push_back({0xE1, std::move(payload)});
        return make_jpeg(recipe);
    };
    std::string beyond = exif_with_orientation(6, true);
    // Six bytes of "Exif" prefix come first, then two of byte order and two of magic number, so
    // index 10 is where the four-byte directory offset begins.
    beyond[6 + 4] = 100;  // the directory offset points past the block's end
    std::string as_long = exif_with_orientation(6, true);
    // Index 18 is reached past the prefix (6), the TIFF header (8), the entry count (2) and the
    // entry's tag number (2).
    as_long[6 + 8 + 2 + 2] = 4;  // the tag's type a LONG, which an orientation never is
    struct Case {
        const char* name;
        std::string file;
    };
    // Ten bytes keep the prefix and half of the eight-byte header; 22 keep the header, the count
    // and six bytes of the twelve-byte entry. The literals with zero bytes inside need their
    // explicit lengths, or the string would end at the first zero.
    const Case cases[] = {
        {"block cut inside its header", with_app1(exif_with_orientation(6, true).substr(0, 10))},
        {"block cut inside its directory", with_app1(exif_with_orientation(6, true).substr(0, 22))},
        {"directory beyond the block", with_app1(beyond)},
        {"tag of the wrong type", with_app1(as_long)},
        {"value outside 1 to 8", with_app1(exif_with_orientation(9, true))},
        {"neither byte order", with_app1(std::string("Exif\0\0XX*\0\x08\0\0\0", 14))},
        {"an XMP packet in APP1", with_app1(std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41))},
        {"a WebP EXIF chunk of noise", with_webp_chunks(make_webp(pattern_rgba(451, 300), true), "noise", "")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension and the cases mix JPEG with WebP, so the format has to be
        // found from the bytes.
        const DecodedImage read = read_image_file(written(dir, "photo", c.file));
        // Had the 6 in a damaged block been obeyed, the sides would be swapped to 300 x 451.
        EXPECT_EQ(read.rgba.width(), 451u);
        EXPECT_EQ(read.rgba.height(), 300u);
    }
    // The block's damage changes nothing else: the pixels are those of the file without it.
    const DecodedImage damaged = read_image_file(written(dir, "damaged.jpg", with_app1(beyond)));
    EXPECT_TRUE(same_pixels(damaged.rgba, read_jpeg(as_bytes(stored_order)).rgba));
}

}  // namespace
}  // namespace vitrell::testing
