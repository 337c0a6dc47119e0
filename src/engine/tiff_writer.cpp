/*
 * Writes an RGBA image as an LZW-compressed TIFF with four 8-bit samples per pixel. write_tiff
 * passes a callback to the atomic replacement, and that callback opens the temporary path, sets
 * the tags, encodes strip by strip and flushes. libtiff reports failure by return value, while its
 * message lands in a string shared by the error handler and fail(), which throws it under the
 * destination's name.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/atomic_file.hpp"
#include "engine/c_handles.hpp"
#include "engine/image_writers.hpp"
#include "engine/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// Per-handle handlers: libtiff's process-wide ones would print to stderr and could mix messages
// of concurrent writers. The first error is the cause; later ones are consequences.
int on_tiff_error(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
    auto* first_error = static_cast<std::string*>(user_data);
    if (!first_error->empty()) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    // An exception must not unwind through libtiff's C frames. If the copy fails, the string stays
    // empty and fail() uses its fallback.
    try {
        *first_error = text;
    } catch (const std::bad_alloc&) {
    }
    return 1;
}

// Warnings are dropped: returning 1 marks them as handled, so the process-wide handler is not
// called.
int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using TiffHandle = CHandle<TIFF, TIFFClose>;

TiffHandle open_for_writing(const fs::path& path, std::string& first_error) {
    const CHandle<TIFFOpenOptions, TIFFOpenOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_tiff_error, &first_error);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_tiff_warning, nullptr);
#ifdef _WIN32
    return TiffHandle(TIFFOpenWExt(path.c_str(), "w", options.get()));
#else
    return TiffHandle(TIFFOpenExt(path.c_str(), "w", options.get()));
#endif
}

// "<destination>: <libtiff's first complaint, or our own words>", as the other writers name the
// file the user asked for, never the temporary one.
[[noreturn]] void fail(const fs::path& destination, const std::string& first_error, const char* fallback) {
    const std::string reason = first_error.empty() ? std::string(fallback) : first_error;
    throw std::runtime_error(path_to_utf8(destination) + ": " + reason);
}

void write_rgba_tiff(const RgbaImage& image, const fs::path& temporary, const fs::path& destination) {
    // Declared before the handle so that it is destroyed after it: closing may still call the
    // error handler, which writes here.
    std::string first_error;
    TiffHandle tiff = open_for_writing(temporary, first_error);
    if (!tiff) fail(destination, first_error, "TIFF 文件无法创建");
    TIFF* t = tiff.get();
    // Unassociated alpha: the colours are stored as they are, not multiplied by alpha.
    const uint16_t extra_samples[] = {EXTRASAMPLE_UNASSALPHA};
    // Compression precedes the predictor, because libtiff knows that tag only once LZW is chosen;
    // && keeps this order and stops at the first failure.
    const bool tagged = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width()) &&
                        TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height()) &&
                        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4) &&
                        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra_samples) &&
                        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
                        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (!tagged) fail(destination, first_error, "TIFF 标签无法写入");
    // The default strip size depends on the row size, so the tags above must be set first.
    const uint32_t rows_per_strip = std::max<uint32_t>(1, TIFFDefaultStripSize(t, 0));
    if (!TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip)) fail(destination, first_error, "TIFF 标签无法写入");

    // The predictor rewrites the buffer it is given, so each strip is encoded from a scratch copy.
    std::vector<uint8_t> strip(size_t{rows_per_strip} * image.row_bytes());
    for (uint32_t first_row = 0, index = 0; first_row < image.height(); first_row += rows_per_strip, ++index) {
        // The last strip may be shorter: 10 rows at 4 per strip give 4, 4 and 2.
        const uint32_t rows = std::min(rows_per_strip, image.height() - first_row);
        const size_t bytes = size_t{rows} * image.row_bytes();
        std::copy_n(image.row(first_row), bytes, strip.data());
        if (TIFFWriteEncodedStrip(t, index, strip.data(), static_cast<tmsize_t>(bytes)) < 0) {
            fail(destination, first_error, "TIFF 数据无法写入");
        }
    }
    // TIFFClose returns nothing, so what is still buffered is written here, where a failure can be
    // thrown.
    if (!TIFFFlush(t)) fail(destination, first_error, "TIFF 文件无法写入");
}

}  // namespace

void write_tiff(const RgbaImage& image, const fs::path& destination) {
    replace_file_atomically(destination, [&](const fs::path& temporary) {
        write_rgba_tiff(image, temporary, destination);
    });
}

}  // namespace vitrell
