/*
 * Encodes PNG files in memory with libpng and builds or alters single chunks by hand. make_png
 * checks and packs the samples, gathers plain pointers in a PngWriteJob and passes it to
 * guarded_write, whose output arrives in a std::string through append_to_string. The job borrows
 * everything, so the rows, palette and key in make_png must stay in place until the write is over.
 * The chunk helpers at the end work without libpng and compute their own checksums.
 */
#include <png.h>

#include <csetjmp>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

// libpng calls this for each piece of output; the io pointer is the `out` string that make_png
// registered.
void append_to_string(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Passed because libpng would replace a null flush function with its own, which takes the io
// pointer for a FILE*.
void flush_nothing(png_structp) {}

// Everything libpng may fail on, as plain pointers for the setjmp function below.
struct PngWriteJob {
    uint32_t width;
    uint32_t height;
    int bit_depth;
    int color_type;
    int interlace;
    png_colorp palette;
    int palette_size;
    png_bytep palette_alpha;
    int palette_alpha_size;
    png_color_16p key;
    png_bytepp rows;
    const std::array<uint32_t, 2>* pixels_per_metre;  // nullptr: no pHYs
    const std::string* icc_profile;                  // nullptr: no iCCP
};

// The only setjmp of the PNG writer; owns nothing with a destructor.
bool guarded_write(png_structp png, png_infop info, const PngWriteJob* job) {
    // A libpng error jumps back here with a nonzero value and runs no destructors on the way. The
    // vectors and strings therefore live in make_png, which still cleans up after a false result.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, job->width, job->height, job->bit_depth, job->color_type, job->interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->palette_size > 0) png_set_PLTE(png, info, job->palette, job->palette_size);
    // A colour key takes precedence over palette alpha; an image gets at most one tRNS chunk.
    if (job->key != nullptr) {
        png_set_tRNS(png, info, nullptr, 0, job->key);
    } else if (job->palette_alpha_size > 0) {
        png_set_tRNS(png, info, job->palette_alpha, job->palette_alpha_size, nullptr);
    }
    if (job->pixels_per_metre != nullptr) {
        png_set_pHYs(png, info, (*job->pixels_per_metre)[0], (*job->pixels_per_metre)[1], PNG_RESOLUTION_METER);
    }
    if (job->icc_profile != nullptr) {
        png_set_iCCP(png, info, "fixture", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(job->icc_profile->data()),
                     static_cast<png_uint_32>(job->icc_profile->size()));
    }
    // The settings above must all be made by now, since this writes the chunks that precede the
    // image data. png_write_image then goes through the Adam7 passes itself when the image is
    // interlaced.
    png_write_info(png, info);
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    return true;
}

// Samples per pixel; a palette pixel is one index, whatever its colour.
int channels_of(PngColor color) {
    switch (color) {
        case PngColor::Grey:
        case PngColor::Palette: return 1;
        case PngColor::GreyAlpha: return 2;
        case PngColor::Rgb: return 3;
        case PngColor::Rgba: return 4;
    }
    return 0;
}

int png_color_type(PngColor color) {
    switch (color) {
        case PngColor::Grey: return PNG_COLOR_TYPE_GRAY;
        case PngColor::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PngColor::Palette: return PNG_COLOR_TYPE_PALETTE;
        case PngColor::Rgb: return PNG_COLOR_TYPE_RGB;
        case PngColor::Rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return 0;
}

// Rows in PNG's packing: sub-byte samples most significant first, 16-bit big-endian.
std::vector<std::vector<uint8_t>> pack_rows(const PngSpec& recipe) {
    const size_t per_row = size_t{recipe.width} * channels_of(recipe.color);
    std::vector<std::vector<uint8_t>> rows(recipe.height);
    for (uint32_t y = 0; y < recipe.height; ++y) {
        std::vector<uint8_t>& row = rows[y];
        // Rounds up to whole bytes: three 4-bit samples take (12 + 7) / 8 = 2 bytes. The zero fill
        // matters because sub-byte samples are ORed in.
        row.assign((per_row * recipe.bit_depth + 7) / 8, 0);
        for (size_t i = 0; i < per_row; ++i) {
            const uint16_t value = recipe.samples[y * per_row + i];
            if (recipe.bit_depth == 16) {
                row[i * 2] = static_cast<uint8_t>(value >> 8);
                row[i * 2 + 1] = static_cast<uint8_t>(value);
            } else {
                const size_t bit = i * recipe.bit_depth;
                // At depth 2, sample 1 starts at bit 2 and shifts by 8 - 2 - 2 = 4, so a value of
                // 3 becomes 0x30. At depth 8 the shift is 0. A sample must fit its depth, or its
                // extra bits would reach its neighbour.
                row[bit / 8] |= static_cast<uint8_t>(value << (8 - recipe.bit_depth - bit % 8));
            }
        }
    }
    return rows;
}

}  // namespace

std::string make_png(const PngSpec& recipe) {
    // pack_rows indexes the samples without checks and relies on this count. There is one entry
    // per sample even at depths below 8.
    if (recipe.samples.size() != size_t{recipe.width} * recipe.height * channels_of(recipe.color)) {
        throw std::invalid_argument("make_png: sample count does not match the size");
    }
    std::vector<std::vector<uint8_t>> rows = pack_rows(recipe);
    std::vector<png_bytep> row_pointers;
    for (auto& row : rows) row_pointers.push_back(row.data());

    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;
    // PNG keeps palette colours and alphas in separate chunks. Entries past the end of tRNS count
    // as opaque, so trailing 255s are dropped: 0, 255, 128, 255 becomes 0, 255, 128, and an opaque
    // palette gets no tRNS at all.
    for (const Rgba8& entry : recipe.palette) {
        palette.push_back({entry.r, entry.g, entry.b});
        palette_alpha.push_back(entry.a);
    }
    while (!palette_alpha.empty() && palette_alpha.back() == 255) palette_alpha.pop_back();

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_to_string, flush_nothing);
    png_color_16 key{};
    // libpng reads `gray` for grey images and the other three for RGB, so the first value serves
    // both.
    if (recipe.transparent_key) {
        key.gray = (*recipe.transparent_key)[0];
        key.red = (*recipe.transparent_key)[0];
        key.green = (*recipe.transparent_key)[1];
        key.blue = (*recipe.transparent_key)[2];
    }
    // An absent option or an empty profile becomes nullptr, which guarded_write takes as leaving
    // that chunk out.
    const PngWriteJob job{recipe.width,
                          recipe.height,
                          recipe.bit_depth,
                          png_color_type(recipe.color),
                          recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                          palette.data(),
                          static_cast<int>(palette.size()),
                          palette_alpha.data(),
                          static_cast<int>(palette_alpha.size()),
                          recipe.transparent_key ? &key : nullptr,
                          row_pointers.data(),
                          recipe.pixels_per_metre ? &*recipe.pixels_per_metre : nullptr,
                          recipe.icc_profile.empty() ? nullptr : &recipe.icc_profile};
    const bool written = guarded_write(png, info, &job);
    // Destroyed before the throw, so a refused image frees libpng's structures too.
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::invalid_argument("make_png: libpng refused the image");
    return out;
}

std::string make_png(const RgbaImage& image) {
    return make_png(PngSpec{.width = image.width(),
                            .height = image.height(),
                            .color = PngColor::Rgba,
                            .samples = rgba_samples(image)});
}

namespace {

// Bitwise CRC-32 as PNG uses it, lowest bit first. 0 - (crc & 1) is all ones when the low bit is
// set and 0 otherwise, so the polynomial is applied without a branch.
uint32_t crc32_of(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites in place; `out` must already reach at least four bytes past `at`.
void put_be32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

// The length field counts only the data, while the checksum covers type and data. `type` must have
// four characters, or everything after it would shift. Empty data gives a 12-byte chunk.
std::string png_chunk(std::string_view type, std::string_view data) {
    std::string chunk(8, '\0');
    put_be32(chunk, 0, static_cast<uint32_t>(data.size()));
    chunk.replace(4, 4, type);
    chunk += data;
    chunk += std::string(4, '\0');
    put_be32(chunk, chunk.size() - 4, crc32_of(std::string_view(chunk).substr(4, 4 + data.size())));
    return chunk;
}

// Changes only the declared size and its checksum, so the image data keeps its old dimensions.
// `png` must begin with the signature and IHDR, 33 bytes in all.
std::string with_png_size(std::string png, uint32_t width, uint32_t height) {
    // Signature (8), IHDR length and type (8), then width and height; the CRC covers type + 13 bytes.
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    // Has to follow both size writes, as they lie within the bytes it covers; the checksum sits
    // right behind them at 12 + 17 = 29.
    put_be32(png, 29, crc32_of(std::string_view(png).substr(12, 17)));
    return png;
}

}  // namespace vitrell::testing
