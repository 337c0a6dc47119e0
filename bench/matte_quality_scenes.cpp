#include "matte_quality_scenes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include <jpeglib.h>

#include "engine/codecs/image_readers.hpp"

namespace vitrell::matte_quality {

namespace {

constexpr int JPEG_QUALITY = 85;

// SplitMix64: tiny, and the same sequence on every platform (std's distributions are not).
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-spread, spread].
    int uniform(int spread) { return static_cast<int>(next() % static_cast<uint64_t>(2 * spread + 1)) - spread; }

private:
    uint64_t state_;
};

uint64_t name_hash(std::string_view a, std::string_view b) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::string_view part : {a, std::string_view("/"), b}) {
        for (char c : part) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    }
    return hash;
}

uint8_t clamp_byte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

void set_pixel(uint8_t* p, double r, double g, double b) {
    p[0] = clamp_byte(r);
    p[1] = clamp_byte(g);
    p[2] = clamp_byte(b);
    p[3] = 255;
}

// Every pixel the same colour plus independent noise per channel.
void paint_noisy_flat(RgbaImage& image, Rgb colour, int spread, Noise& noise) {
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) {
            set_pixel(image.pixel(x, y), colour.r + noise.uniform(spread), colour.g + noise.uniform(spread),
                      colour.b + noise.uniform(spread));
        }
    }
}

// Grey with ±2 noise per channel at a level that `level_at(x, y)` gives (x and y in [0, 1]).
template <typename LevelAt>
void paint_noisy_grey(RgbaImage& image, LevelAt level_at, Noise& noise) {
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) {
            const double level = level_at(x / double(image.width() - 1), y / double(image.height() - 1));
            set_pixel(image.pixel(x, y), level + noise.uniform(2), level + noise.uniform(2), level + noise.uniform(2));
        }
    }
}

// A spot-lit backdrop: `centre` in the middle, a quadratic fall-off to `corner` in the corners.
void paint_studio_vignette(RgbaImage& image, double centre, double corner, Noise& noise) {
    paint_noisy_grey(
        image,
        [&](double x, double y) {
            const double dx = 2 * x - 1;
            const double dy = 2 * y - 1;
            return centre - (centre - corner) * (dx * dx + dy * dy) / 2.0;
        },
        noise);
}

// A paper sweep lit from above: 250 along the top, falling linearly to 180 along the bottom.
void paint_studio_sweep(RgbaImage& image, Noise& noise) {
    paint_noisy_grey(image, [](double, double y) { return 250.0 - 70.0 * y; }, noise);
}

// Off-white paper lit from the top left: 32 levels darker at the bottom right, and a grain that
// moves the three channels together (brightness) more than apart.
void paint_paper(RgbaImage& image, Noise& noise) {
    constexpr Rgb PAPER{235, 230, 218};
    constexpr double FALL_OFF = 32.0;
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) {
            const double towards_corner =
                (x / double(image.width() - 1) + y / double(image.height() - 1)) / 2.0;
            const double grain = (noise.uniform(3) + noise.uniform(3) + noise.uniform(3)) / 1.5;
            const double shade = grain - FALL_OFF * towards_corner;
            set_pixel(image.pixel(x, y), PAPER.r + shade + noise.uniform(1), PAPER.g + shade + noise.uniform(1),
                      PAPER.b + shade + noise.uniform(1));
        }
    }
}

RgbaImage paint_backdrop(BackdropPaint paint, uint32_t width, uint32_t height, Noise& noise) {
    RgbaImage image(width, height);
    switch (paint) {
        case BackdropPaint::flat_white: paint_noisy_flat(image, {255, 255, 255}, 0, noise); break;
        case BackdropPaint::noisy_white: paint_noisy_flat(image, {245, 245, 245}, 6, noise); break;
        case BackdropPaint::studio_vignette: paint_studio_vignette(image, 255, 210, noise); break;
        case BackdropPaint::studio_sweep: paint_studio_sweep(image, noise); break;
        case BackdropPaint::flat_black: paint_noisy_flat(image, {0, 0, 0}, 0, noise); break;
        case BackdropPaint::studio_dark: paint_studio_vignette(image, 60, 15, noise); break;
        case BackdropPaint::chroma_green: paint_noisy_flat(image, {0, 177, 64}, 3, noise); break;
        case BackdropPaint::paper: paint_paper(image, noise); break;
    }
    return image;
}

uint8_t blend(uint8_t front, uint8_t back, uint8_t alpha) {
    return static_cast<uint8_t>((front * alpha + back * (255 - alpha) + 127) / 255);
}

// Lays the foreground over the backdrop at (margin, margin).
void composite_into(RgbaImage& backdrop, const RgbaImage& foreground, uint32_t margin) {
    for (uint32_t y = 0; y < foreground.height(); ++y) {
        for (uint32_t x = 0; x < foreground.width(); ++x) {
            const uint8_t* f = foreground.pixel(x, y);
            uint8_t* b = backdrop.pixel(x + margin, y + margin);
            for (int c = 0; c < 3; ++c) b[c] = blend(f[c], b[c], f[3]);
        }
    }
}

// libjpeg's default error handler ends the program: acceptable for a benchmark encoding an
// in-memory image it made itself, where only a programming error can fail.
std::vector<uint8_t> encode_jpeg(const RgbaImage& image) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width();
    cinfo.image_height = image.height();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // 4:2:0 chroma, as cameras and scanners save
    jpeg_set_quality(&cinfo, JPEG_QUALITY, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> rgb_row(size_t{image.width()} * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* p = image.row(cinfo.next_scanline);
        for (uint32_t x = 0; x < image.width(); ++x) std::copy_n(p + size_t{x} * 4, 3, &rgb_row[size_t{x} * 3]);
        JSAMPROW row = rgb_row.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

}  // namespace

RgbaImage compose_scene(const TruthImage& truth, const Backdrop& backdrop) {
    Noise noise(name_hash(backdrop.name, truth.name));
    RgbaImage scene = paint_backdrop(backdrop.paint, truth.foreground.width() + 2 * SCENE_MARGIN,
                                     truth.foreground.height() + 2 * SCENE_MARGIN, noise);
    composite_into(scene, truth.foreground, SCENE_MARGIN);
    if (backdrop.saved_as_jpeg) scene = read_jpeg(encode_jpeg(scene)).rgba;
    return scene;
}

RgbaImage composite_over(const RgbaImage& image, Rgb colour) {
    RgbaImage out(image.width(), image.height());
    for (size_t i = 0; i < image.pixel_count(); ++i) {
        const uint8_t* p = image.data() + i * 4;
        uint8_t* q = out.data() + i * 4;
        q[0] = blend(p[0], colour.r, p[3]);
        q[1] = blend(p[1], colour.g, p[3]);
        q[2] = blend(p[2], colour.b, p[3]);
        q[3] = 255;
    }
    return out;
}

}  // namespace vitrell::matte_quality
