// The writers' mark and its reading: the program knows each of its own outputs, and no other file.

#include "engine/codecs/own_mark.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codecs/image_writers.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Each writer writes to the same path three times, so it must also cope with a file that is
// already there. The check after each write sees that write's result.
TEST(OwnMark, EveryWriterLeavesItWithAndWithoutMetadata) {
    TempDir dir;
    const RgbaImage image = testing::pattern_rgba(9, 7, true);
    const auto profile = [](size_t size) {
        const std::string bytes = testing::make_icc_profile(size, 3);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    const ImageMetadata metadata{Resolution{300, 300, ResolutionUnit::inch}, profile(500)};
    // Far more than the check reads at once, so that a mark placed after the profile is looked for
    // past it.
    const ImageMetadata large_profile{std::nullopt, profile(100'000)};
    // WebP is listed twice because a quality of 80 and no quality at all are separate requests to
    // the same writer.
    const struct {
        const char* name;
        void (*write)(const WriteRequest&);
        std::optional<int> quality;
    } writers[] = {
        {"out.png", write_png, std::nullopt}, {"out.tif", write_tiff, std::nullopt},
        {"out.webp", write_webp, std::nullopt}, {"lossy.webp", write_webp, 80},
        {"out.jpg", write_jpeg, std::nullopt},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        w.write({image, dir / w.name, WriteRequest::NO_METADATA, w.quality});
        EXPECT_TRUE(written_by_this_program(dir / w.name));
        w.write({image, dir / w.name, metadata, w.quality});
        EXPECT_TRUE(written_by_this_program(dir / w.name)) << "with a profile and a resolution";
        w.write({image, dir / w.name, large_profile, w.quality});
        EXPECT_TRUE(written_by_this_program(dir / w.name)) << "with a large profile";
    }
}

// The files come close to a marked one in different ways: the same formats without the mark, the
// mark with another name, a file that ends too early, and the bare words without any PNG
// structure.
TEST(OwnMark, NoOtherFileCarriesIt) {
    TempDir dir;
    const RgbaImage image = testing::pattern_rgba(9, 7, true);
    std::string marked_png;
    {
        write_png({image, dir / "marked.png"});
        marked_png = testing::read_file_bytes(dir / "marked.png");
    }
    std::string other_software = marked_png;
    // The new name has the same length, so the chunk's length field still holds. Were the name
    // absent, find would return npos and replace would throw, so the case cannot pass by leaving
    // the bytes unchanged.
    other_software.replace(other_software.find("Vitrell"), 7, "Vitrelx");  // the CRC is not checked
    // Signature and IHDR take 33 bytes, so a cut at 40 leaves 7 bytes of the next chunk, not even
    // its whole length and type.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"camera.png", testing::make_png(image)},
        {"camera.jpg", testing::make_jpeg(image)},
        {"camera.tif", testing::make_tiff(image)},
        {"camera.webp", testing::make_webp(image, true)},
        {"camera.bmp", testing::make_bmp({.width = 2, .height = 1, .bits = 24,
                                          .pixels = testing::pack_bmp_rows(2, 24, {0xFF0000, 0x00FF00})})},
        {"other software.png", other_software},
        {"cut before the mark.png", marked_png.substr(0, 40)},
        {"empty.png", ""},
        {"text.png", "Software Vitrell"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        testing::write_file(dir / f.name, f.bytes);
        EXPECT_FALSE(written_by_this_program(dir / f.name));
    }
    // A path that cannot be read as a file has to give false; an exception would fail the test.
    EXPECT_FALSE(written_by_this_program(dir / "missing.png"));
    EXPECT_FALSE(written_by_this_program(dir.path())) << "a folder";
}

}  // namespace
}  // namespace vitrell
