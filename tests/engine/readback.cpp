/*
 * Reads image files back through libpng, libjpeg and libtiff and returns their header values,
 * metadata and pixels for tests to compare. PNG and JPEG files are loaded whole into a string,
 * which the library reads from memory and, for PNG, small chunk walkers read again. For JPEG
 * headers and PNG metadata, library errors arrive by longjmp: a guarded function catches them and
 * returns false, and its caller frees the library's state before it throws. TIFF files are opened
 * by path, and their pixels are read only when they are 8-bit with four samples.
 */
#include "readback.hpp"

#include "support/file_contents.hpp"

#include <png.h>
#include <tiffio.h>

#include "engine/codecs/jpeg_error_jump.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace vitrell::testing {

namespace fs = std::filesystem;

namespace {

// Each byte goes through uint8_t first, since a signed char of 0x80 or more would otherwise spread
// ones over the higher bytes. The caller has to make sure that four bytes exist at the position.
// 00 00 01 02 gives 258.
uint32_t big_endian_32(const std::string& bytes, size_t at) {
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

// Walks the chunks after the 8-byte signature. Chunk data starts at +8, so +9 in the first IDAT is
// the second byte of the zlib header, whose top two bits hold the level class 0..3: 0x9C >> 6 = 2.
// The result is -1 if no IDAT of at least two bytes is found.
int first_idat_level_flag(const std::string& bytes) {
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = big_endian_32(bytes, at);
        if (bytes.compare(at + 4, 4, "IDAT") == 0 && length >= 2) {
            return static_cast<uint8_t>(bytes[at + 9]) >> 6;
        }
        // Length, type and checksum take four bytes each, on top of the data.
        at += 12 + length;
    }
    return -1;
}

// Borrows the string, which has to outlive the reading; position stays at or below its size.
struct MemoryReader {
    const std::string* bytes;
    size_t position;
};

void read_from_memory(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // The subtraction cannot wrap, as position never passes the size. png_error does not return:
    // it jumps back to guarded_read_info, so the copy is not reached.
    if (length > reader->bytes->size() - reader->position) png_error(png, "read past the end");
    std::memcpy(out, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

// The only setjmp of the metadata readback; owns nothing with a destructor.
bool guarded_read_info(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Stops before the image data, which is enough here because pHYs and iCCP have to precede the
    // first IDAT.
    png_read_info(png, info);
    return true;
}

// Lists the types in file order, with repeated chunks such as IDAT once for each occurrence.
std::vector<std::string> chunk_types_of(const std::string& bytes) {
    std::vector<std::string> types;
    for (size_t at = 8; at + 8 <= bytes.size();) {
        types.push_back(bytes.substr(at + 4, 4));
        at += 12 + big_endian_32(bytes, at);
    }
    return types;
}

bool guarded_read_jpeg_header(jpeg_decompress_struct* cinfo, const std::string& bytes) {
    // The cast works only while the libjpeg error manager sits at the start of JpegErrorJump. The
    // jump target is set before the decompressor is created, because creating it can already fail.
    if (setjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    // Has to come before the header is read, or libjpeg drops the APP2 markers that carry the ICC
    // profile. 0xFFFF keeps each marker at full length.
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

}  // namespace

JpegHeaderReadback read_back_jpeg_header(const fs::path& file) {
    const std::string bytes = read_file_bytes(file);
    JpegErrorJump errors{};
    // Zeroed so that jpeg_destroy_decompress can also be called when creation failed early.
    jpeg_decompress_struct cinfo{};
    cinfo.err = jumping_error_manager(errors);
    const bool read = guarded_read_jpeg_header(&cinfo, bytes);
    JpegHeaderReadback result;
    JOCTET* profile = nullptr;
    unsigned int profile_size = 0;
    if (read) {
        result.components = cinfo.num_components;
        result.luma_sampling = {cinfo.comp_info[0].h_samp_factor, cinfo.comp_info[0].v_samp_factor};
        result.progressive = cinfo.progressive_mode != 0;
        result.jfif = cinfo.saw_JFIF_marker != 0;
        result.density = {cinfo.density_unit, cinfo.X_density, cinfo.Y_density};
        // libjpeg joins the profile from its markers into a malloc'd buffer that belongs to the
        // caller, hence the copy and the free.
        if (jpeg_read_icc_profile(&cinfo, &profile, &profile_size)) {
            result.icc_profile.assign(reinterpret_cast<const char*>(profile), profile_size);
            std::free(profile);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    // Thrown only after the decompressor is destroyed; the text is still there because it lives in
    // errors, not in cinfo.
    if (!read) throw std::runtime_error(file.string() + ": " + errors.message);
    return result;
}

PngMetadataReadback read_back_png_metadata(const fs::path& file) {
    const std::string bytes = read_file_bytes(file);
    // No error handlers are passed, so libpng's default one jumps to the buffer set in
    // guarded_read_info.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&bytes, 0};
    png_set_read_fn(png, &reader, read_from_memory);
    PngMetadataReadback result;
    const bool read = guarded_read_info(png, info);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (read && png_get_pHYs(png, info, &x, &y, &unit) != 0) {
        result.physical_size = {x, y, static_cast<uint32_t>(unit)};
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    if (read && png_get_iCCP(png, info, &name, &compression, &profile, &size) != 0) {
        // The profile belongs to info, so it has to be copied before the read struct is destroyed.
        result.icc_profile.assign(reinterpret_cast<const char*>(profile), size);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) throw std::runtime_error("libpng cannot read the header of " + file.string());
    result.chunk_types = chunk_types_of(bytes);
    return result;
}

// Uses libpng's simplified interface, which reports failure by return value and message, so no
// setjmp is needed.
PngReadback read_back_png(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string bytes = read_file_bytes(file);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw std::runtime_error(image.message);
    PngReadback result;
    // Signature, chunk length and type, width and height take 8 + 8 + 8 = 24 bytes, so bit depth
    // is at 24 and colour type at 25. They come from the file itself, because the pixels below are
    // converted to RGBA whatever was stored.
    result.bit_depth = static_cast<uint8_t>(bytes.at(24));
    result.color_type = static_cast<uint8_t>(bytes.at(25));
    result.zlib_level_flag = first_idat_level_flag(bytes);
    image.format = PNG_FORMAT_RGBA;
    result.rgba = RgbaImage(image.width, image.height);
    // A row stride of 0 means tightly packed rows, four bytes per pixel here.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    return result;
}

TiffReadback read_back_tiff(const fs::path& file) {
#ifdef _WIN32
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpenW(file.c_str(), "r"), TIFFClose);
#else
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
#endif
    if (!tiff) throw std::runtime_error("libtiff cannot open " + file.string());
    TIFF* t = tiff.get();
    TiffReadback result;
    uint32_t width = 0, height = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &result.photometric);
    // The defaulted getter fills in the TIFF default when a tag is absent, for example one sample
    // per pixel.
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &result.samples_per_pixel);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &result.bits_per_sample);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &result.compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &result.planar_config);
    uint16_t extra_count = 0;
    uint16_t* extra = nullptr;
    // The array belongs to libtiff and goes when the file is closed, so its values are copied.
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra)) result.extra_samples.assign(extra, extra + extra_count);
    float x_resolution = 0;
    float y_resolution = 0;
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &x_resolution) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &y_resolution)) {
        result.resolution = {x_resolution, y_resolution};
    }
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &result.resolution_unit);
    uint32_t profile_size = 0;
    void* profile = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &profile_size, &profile)) {
        result.icc_profile.assign(static_cast<const char*>(profile), profile_size);
    }
    // Other layouts return with their tags filled in and rgba left as constructed, since their
    // scanlines need not match a row of four bytes per pixel.
    if (result.samples_per_pixel != 4 || result.bits_per_sample != 8) return result;  // pixels only for RGBA8
    result.rgba = RgbaImage(width, height);
    // Rows are read in order from the top, as compressed data may not allow jumping between them.
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(t, result.rgba.row(y), y, 0) < 0) throw std::runtime_error("libtiff cannot read a row");
    }
    return result;
}

}  // namespace vitrell::testing
