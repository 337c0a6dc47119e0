// The straightforward PNG writer that the product's encoder is measured against: libpng with
// zlib at level 9 and libpng's default adaptive filtering, written through libpng's own calls.

#include "baseline_png_encoder.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "engine/codecs/own_mark.hpp"

namespace vitrell::bench {

namespace {

// Shared with libpng's callbacks, which must not let a C++ exception cross its C frames.
struct EncodeState {
    std::vector<uint8_t>* output = nullptr;
    char message[256] = "";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        state->output->insert(state->output->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory while encoding PNG");
}

void on_png_flush(png_structp) {}

// The only frame that setjmp guards; it owns nothing with a destructor.
bool write_png_stream(png_structp png, png_infop info, const RgbaImage& image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    // The same software text as the engine's files carry, so the two differ in the image data alone.
    png_text software{};
    software.compression = PNG_TEXT_COMPRESSION_NONE;
    software.key = const_cast<png_charp>("Software");
    // The name is a literal, so its view ends where a NUL follows; libpng copies what it is given.
    software.text = const_cast<png_charp>(SOFTWARE_NAME.data());
    png_set_text(png, info, &software, 1);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

struct PngWriteHandle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriteHandle() = default;
    PngWriteHandle(const PngWriteHandle&) = delete;
    PngWriteHandle& operator=(const PngWriteHandle&) = delete;
    ~PngWriteHandle() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::vector<uint8_t> encode_png_baseline(const RgbaImage& image) {
    std::vector<uint8_t> output;
    EncodeState state{&output};
    PngWriteHandle handle;
    handle.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (handle.png != nullptr) handle.info = png_create_info_struct(handle.png);
    if (handle.png == nullptr || handle.info == nullptr) throw std::runtime_error("PNG 编码器无法创建");
    png_set_write_fn(handle.png, &state, on_png_write, on_png_flush);
    // libpng takes non-const row pointers but only reads through them when writing.
    std::vector<png_bytep> rows(image.height());
    for (uint32_t y = 0; y < image.height(); ++y) rows[y] = const_cast<png_bytep>(image.row(y));
    output.reserve(image.byte_size() / 4 + 1024);
    if (!write_png_stream(handle.png, handle.info, image, rows.data())) {
        throw std::runtime_error(state.message);
    }
    return output;
}

}  // namespace vitrell::bench
