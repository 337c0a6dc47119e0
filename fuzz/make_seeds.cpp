// Writes the image seeds of the fuzz corpora: small files in every layout the readers handle, built
// with the test fixture writers. Run by hand when the readers learn a new layout:
//   make_fuzz_seeds fuzz/corpus

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "image_signatures.hpp"
#include "support/fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vitrell::testing;
using vitrell::fuzz::Signature;

// One corpus file. The name becomes its file name, so it must be unique in the table or a later
// seed overwrites an earlier one. The signature must be the one that the bytes from make really
// start with, because open_image_input strips it.
struct Seed {
    const char* name;
    Signature signature;
    std::function<std::string()> make;
};

// Gives a fixed pattern, so a rerun produces the same samples. The modulo is the number of values
// a sample may take and must not be zero: 4 keeps indices inside a four-entry palette, 2
// alternates 1, 0, 1, 0.
std::vector<uint16_t> samples_of(uint32_t count, uint16_t modulo) {
    std::vector<uint16_t> samples(count);
    // With modulo 256 the first three samples are 11, 48 and 85. The png_rgb_key_interlaced seed
    // uses exactly these as its transparent key, so its first pixel matches; changing the factor
    // or the offset means changing that key too.
    for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>((i * 37 + 11) % modulo);
    return samples;
}

std::vector<uint8_t> bytes_of(uint32_t count) {
    std::vector<uint8_t> bytes(count);
    // The cast wraps at 256. As 53 is odd, 256 consecutive samples take each byte value once,
    // which the 8 x 8 CMYK seed (8 * 8 * 4 = 256) makes full use of.
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 53 + 7);
    return bytes;
}

// Mixes opaque, fully transparent and half transparent entries. Four entries are just what 2-bit
// indices can address; seeds with wider indices must keep their values below 4.
const std::vector<Rgba8> PALETTE = {{255, 255, 255, 255}, {0, 0, 0, 0}, {200, 10, 10, 128}, {10, 200, 10, 255}};

// Each sample count has to equal width * height * channels: 3 * 2 * 3 = 18 for the small RGB PNG,
// 16 * 16 * 3 = 768 for the YCbCr TIFF. Several sizes are chosen to leave a remainder: 9 bilevel
// pixels spill one bit into a second byte, and 20 x 17 with tiles of 16 needs 2 x 2 tiles, partly
// filled at the right and bottom. The BMP run-length strings pass their length because they
// contain zero bytes.
std::vector<Seed> image_seeds() {
    return {
        {"png_rgba", Signature::png, [] { return make_png(pattern_rgba(6, 5, true)); }},
        {"png_iccp_phys", Signature::png,
         [] { return make_png({.width = 3, .height = 2, .color = PngColor::Rgb, .samples = samples_of(18, 256),
                               .pixels_per_metre = {{11811, 5906}}, .icc_profile = make_icc_profile(300, 5)}); }},
        {"png_grey16", Signature::png,
         [] { return make_png({.width = 5, .height = 4, .color = PngColor::Grey, .bit_depth = 16,
                               .samples = samples_of(20, 65535)}); }},
        {"png_palette_trns", Signature::png,
         [] { return make_png({.width = 5, .height = 4, .color = PngColor::Palette, .bit_depth = 2,
                               .samples = samples_of(20, 4), .palette = PALETTE}); }},
        {"png_rgb_key_interlaced", Signature::png,
         [] { return make_png({.width = 9, .height = 9, .color = PngColor::Rgb, .interlaced = true,
                               .samples = samples_of(243, 256), .transparent_key = {{11, 48, 85}}}); }},
        {"png_grey_alpha", Signature::png,
         [] { return make_png({.width = 4, .height = 4, .color = PngColor::GreyAlpha,
                               .samples = samples_of(32, 256)}); }},
        {"jpeg_rgb", Signature::jpeg, [] { return make_jpeg(pattern_rgba(16, 8), 80); }},
        {"jpeg_grey_progressive", Signature::jpeg,
         [] { return make_jpeg({.width = 9, .height = 7, .color = JpegColor::Grey, .samples = bytes_of(63),
                                .progressive = true}); }},
        {"jpeg_cmyk_adobe", Signature::jpeg,
         [] { return make_jpeg({.width = 8, .height = 8, .color = JpegColor::Cmyk, .samples = bytes_of(256)}); }},
        {"jpeg_exif_orientation", Signature::jpeg,
         [] { return make_jpeg({.width = 4, .height = 2, .color = JpegColor::Rgb, .samples = bytes_of(24),
                                .exif_orientation = 6}); }},
        {"jpeg_icc_density", Signature::jpeg,
         [] { return make_jpeg({.width = 4, .height = 2, .color = JpegColor::Rgb, .samples = bytes_of(24),
                                .exif_orientation = 8, .density = JpegDensity{1, 300, 300},
                                .icc_profile = make_icc_profile(300, 1)}); }},
        {"jpeg_damaged_exif_icc", Signature::jpeg,
         [] {
             // Both metadata blocks are damaged while the pixels stay intact. The ICC segment
             // below numbers itself chunk 2 of 1; its length 14 is given explicitly because the
             // prefix contains a zero byte.
             std::string exif = exif_with_orientation(6, true);
             // In a JPEG Exif segment, 6 bytes of identifier and 4 bytes of byte order and magic
             // come first, so index 10 is the first byte of the offset.
             exif[10] = 100;  // the directory offset points past the block
             return make_jpeg({.width = 4, .height = 2, .color = JpegColor::Rgb, .samples = bytes_of(24),
                               .markers = {{0xE1, exif},
                                           {0xE2, std::string("ICC_PROFILE\0\2\1", 14) + make_icc_profile(200, 2)}}});
         }},
        {"webp_lossy", Signature::webp, [] { return make_webp(pattern_rgba(8, 8), false, 50); }},
        {"webp_lossless_alpha", Signature::webp, [] { return make_webp(pattern_rgba(6, 4, true), true); }},
        {"webp_lossy_alpha", Signature::webp, [] { return make_webp(pattern_rgba(6, 4, true), false, 50); }},
        {"webp_animated", Signature::webp,
         [] {
             // The second frame has alpha 40, so the animation holds both an opaque-pattern frame
             // and a translucent one of the same size.
             const vitrell::RgbaImage frames[] = {pattern_rgba(4, 4), solid_rgba(4, 4, {1, 2, 3, 40})};
             return make_animated_webp(frames);
         }},
        {"webp_exif_iccp", Signature::webp,
         [] { return with_webp_chunks(make_webp(pattern_rgba(6, 4), true), exif_with_orientation(5, false),
                                      make_icc_profile(200, 3)); }},
        {"webp_damaged_exif_iccp", Signature::webp,
         [] { return with_webp_chunks(make_webp(pattern_rgba(6, 4), false, 50), "II*\0\xFF", "acsp"); }},
        {"tiff_rgba_lzw", Signature::tiff_little, [] { return make_tiff(pattern_rgba(5, 4, true)); }},
        {"tiff_palette_4bit", Signature::tiff_little,
         [] {
             // Four bits address 16 colours, so the colour map needs 16 entries and the samples
             // stay below 16.
             return make_tiff(TiffPage{.width = 4, .height = 3, .color = TiffColor::Palette, .bits = 4,
                                       .samples = samples_of(12, 16),
                                       .colormap = std::vector<std::array<uint16_t, 3>>(16, {0, 40000, 65535})});
         }},
        {"tiff_cmyk_planar", Signature::tiff_little,
         [] { return make_tiff(TiffPage{.width = 3, .height = 3, .color = TiffColor::Cmyk, .planar = true,
                                        .samples = samples_of(36, 256)}); }},
        {"tiff_grey16_deflate", Signature::tiff_little,
         [] { return make_tiff(TiffPage{.width = 4, .height = 4, .color = TiffColor::Grey, .bits = 16,
                                        .compression = 8, .samples = samples_of(16, 65535)}); }},
        {"tiff_bilevel", Signature::tiff_little,
         [] { return make_tiff(TiffPage{.width = 9, .height = 2, .color = TiffColor::BilevelMinIsWhite, .bits = 1,
                                        .compression = 1, .samples = samples_of(18, 2)}); }},
        {"tiff_tiled_associated", Signature::tiff_little,
         [] { return make_tiff(TiffPage{.width = 20, .height = 17, .color = TiffColor::RgbaAssociated,
                                        .samples = std::vector<uint16_t>(20 * 17 * 4, 100), .tile_size = 16}); }},
        {"tiff_ycbcr_jpeg", Signature::tiff_little,
         [] { return make_tiff(TiffPage{.width = 16, .height = 16, .color = TiffColor::YCbCrJpeg,
                                        .samples = samples_of(768, 256)}); }},
        {"tiff_oriented_icc_resolution", Signature::tiff_little,
         [] { return make_tiff(TiffPage{.width = 5, .height = 3, .color = TiffColor::Rgb,
                                        .samples = samples_of(45, 256), .orientation = 7, .resolution = TiffResolution{300, 150, 2},
                                        .icc_profile = make_icc_profile(200, 4)}); }},
        {"tiff_two_pages", Signature::tiff_little,
         [] {
             // The pages differ in size and channel count: 2 * 2 * 2 = 8 samples, then 3 * 1 * 3 =
             // 9.
             const TiffPage pages[] = {{.width = 2, .height = 2, .color = TiffColor::GreyAlpha, .samples = samples_of(8, 256)},
                                       {.width = 3, .height = 1, .color = TiffColor::Rgb, .samples = samples_of(9, 256)}};
             return make_tiff(pages);
         }},
        {"bmp_info_24", Signature::bmp,
         [] { return make_bmp({.width = 3, .height = 2, .bits = 24,
                               .pixels = pack_bmp_rows(3, 24, {0xFF0000, 0x00FF00, 0x0000FF, 1, 2, 3})}); }},
        {"bmp_core_4", Signature::bmp,
         [] { return make_bmp({.header = BmpHeader::Core, .width = 3, .height = -2, .bits = 4, .palette = PALETTE,
                               .pixels = pack_bmp_rows(3, 4, {0, 1, 2, 3, 2, 1})}); }},
        {"bmp_rle8", Signature::bmp,
         [] { return make_bmp({.width = 4, .height = 2, .bits = 8, .compression = BMP_RLE8, .palette = PALETTE,
                               .pixels = std::string("\x04\x01\x00\x02\x01\x01\x00\x03\x02\x03\x00\x00\x00\x01", 14)}); }},
        {"bmp_rle4", Signature::bmp,
         [] { return make_bmp({.width = 4, .height = 2, .bits = 4, .compression = BMP_RLE4, .palette = PALETTE,
                               .pixels = std::string("\x04\x12\x00\x00\x00\x04\x01\x23\x00\x00\x00\x01", 12)}); }},
        {"bmp_v5_alpha", Signature::bmp,
         [] { return make_bmp({.header = BmpHeader::V5, .width = 2, .height = 2, .bits = 32,
                               .compression = BMP_BITFIELDS,
                               .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                               .pixels = pack_bmp_rows(2, 32, {0x80112233, 0x00FFFFFF, 0xFF000000, 0x7F7F7F7F})}); }},
        {"bmp_565", Signature::bmp,
         [] { return make_bmp({.width = 3, .height = 1, .bits = 16, .compression = BMP_BITFIELDS,
                               .masks = {0xF800, 0x07E0, 0x001F, 0},
                               .pixels = pack_bmp_rows(3, 16, {0xF800, 0x07E0, 0x001F})}); }},
        // Headers that claim far more than the data holds, and data that ends before the first row:
        // within the fuzzing size limit, so that the readers' own checks meet them.
        {"png_claims_more_than_its_data", Signature::png,
         [] { return with_png_size(make_png(pattern_rgba(2, 2)), 2000, 2000); }},
        {"png_interlaced_cut_before_first_row", Signature::png,
         [] {
             const std::string png = make_png({.width = 9, .height = 9, .color = PngColor::Rgb, .interlaced = true,
                                               .samples = samples_of(243, 256)});
             // Keeps the 4-byte chunk type and 2 bytes of its data. Those two are the zlib header,
             // so the stream stops before any row, while the chunk's length field still announces
             // the full data.
             return png.substr(0, png.find("IDAT") + 6);
         }},
        {"jpeg_claims_more_than_its_data", Signature::jpeg,
         [] {
             std::string jpeg = make_jpeg(pattern_rgba(8, 8), 80);
             // Finds the baseline frame header. Its height starts 5 bytes in, after the marker
             // (2), the segment length (2) and the precision (1), and the width follows, so one
             // 4-byte replacement sets both. The claimed 4,000,000 pixels stay just under the
             // limit of 4,194,304.
             const size_t frame = jpeg.find("\xFF\xC0");
             jpeg.replace(frame + 5, 4, "\x07\xD0\x07\xD0");  // 2000x2000
             return jpeg;
         }},
        {"jpeg_cut_after_scan_header", Signature::jpeg,
         [] {
             const std::string jpeg = make_jpeg(pattern_rgba(16, 8), 80);
             const size_t scan = jpeg.find("\xFF\xDA");
             // The segment length is big-endian and counts its own two bytes but not the marker,
             // hence the extra 2. A three-component scan header has length 12, so the cut falls at
             // scan + 14, right before the compressed data. The uint8_t casts keep a byte above
             // 127 from turning negative.
             return jpeg.substr(0, scan + 2 + (uint8_t(jpeg[scan + 2]) << 8 | uint8_t(jpeg[scan + 3])));
         }},
        {"webp_cut_before_first_row", Signature::webp,
         [] {
             const std::string webp = make_webp(pattern_rgba(40, 30), false, 50);
             // The RIFF size field is not adjusted and still states the full length. The remaining
             // third must keep at least the first 12 bytes, or without_signature would no longer
             // recognise the file.
             return webp.substr(0, webp.size() / 3);
         }},
        {"tiff_cut_before_first_strip", Signature::tiff_little,
         [] {
             const std::string tiff = make_tiff(TiffPage{.width = 8, .height = 4, .color = TiffColor::Rgb,
                                                         .compression = 1, .samples = samples_of(96, 256),
                                                         .directory_first = true});
             // Uncompressed 8-bit RGB takes 8 * 4 * 3 = 96 bytes, 24 per row. The cut relies on
             // directory_first placing the pixels last: the directory then survives and only 6
             // pixel bytes remain, less than one row.
             return tiff.substr(0, tiff.size() - 90);
         }},
        {"bmp_claims_more_than_its_data", Signature::bmp,
         [] { return make_bmp({.width = 2000, .height = 2000, .bits = 24,
                               .pixels = pack_bmp_rows(3, 24, {0xFF0000, 0x00FF00, 0x0000FF})}); }},
        {"bmp_rle8_ends_within_first_row", Signature::bmp,
         [] { return make_bmp({.width = 4, .height = 4, .bits = 8, .compression = BMP_RLE8, .palette = PALETTE,
                               .pixels = std::string("\x02\x01", 2)}); }},
    };
}

// Creates the target's corpus folder when needed and replaces a seed of the same name. Files of
// seeds that have left the table are not removed.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// open_image seeds: [signature selector][options: tolerance 20, PNG name][body].
std::string open_image_input(Signature signature, const std::string& file) {
    // Strips what the fuzz target will put back, so that it rebuilds this very file. A signature
    // that does not match yields an empty body and a seed of two bytes only.
    const std::vector<uint8_t> body = vitrell::fuzz::without_signature(
        signature, {reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    // The braces make a string of these two characters; parentheses would mean a repeat count and
    // a character. The target reduces the first byte modulo the number of signatures, which leaves
    // a valid one unchanged. The second is 40: shifted right it gives 20, and its clear lowest bit
    // selects the PNG name.
    std::string input{static_cast<char>(signature), static_cast<char>(20 << 1)};
    input.append(body.begin(), body.end());
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const Seed& seed : image_seeds()) {
        const std::string file = seed.make();
        write(root / "open_image" / seed.name, open_image_input(seed.signature, file));
        // The read_bmp target passes its input straight to the reader, so its seeds are the whole
        // file, with no selector, no option byte and the signature left in place.
        if (seed.signature == Signature::bmp) write(root / "read_bmp" / seed.name, file);
    }
    return 0;
}
