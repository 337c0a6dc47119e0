// open_image on arbitrary bytes behind each format's signature, then the automatic mode's matte and a
// PNG round trip of whatever was decoded, with its metadata.
// Input: [signature selector][option bits][body...].

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/png_encoder.hpp"
#include "engine/matte/background_estimate.hpp"
#include "engine/matte/matte.hpp"
#include "engine/processor.hpp"
#include "fuzz_input.hpp"
#include "image_signatures.hpp"

namespace {

using namespace vitrell;

// Matte and round trip only on images small enough to keep each input quick.
constexpr size_t CHECKED_PIXELS = size_t{1} << 16;

void require(bool condition) {
    if (!condition) std::abort();
}

bool has_alpha_below_255(const RgbaImage& image) {
    for (size_t i = 3; i < image.byte_size(); i += 4) {
        if (image.data()[i] < 255) return true;
    }
    return false;
}

void check_matte(const RgbaImage& rgba, int tolerance) {
    const Rgb background = dominant_border_color(rgba);
    const RgbaImage matted = alpha_from_border_flood_fill(rgba.clone(), Tolerance::clamped(tolerance), background);
    require(matted.width() == rgba.width() && matted.height() == rgba.height());
    for (size_t i = 0; i < rgba.byte_size(); i += 4) {
        require(std::memcmp(matted.data() + i, rgba.data() + i, 3) == 0);
    }
}

// The source's metadata goes along: whatever it holds, the pixels come back exact, and a profile
// comes back unchanged unless libpng's own checks turn it down.
void check_png_round_trip(const RgbaImage& rgba, const ImageMetadata& metadata) {
    const std::vector<uint8_t> png = encode_png(rgba, metadata);
    const DecodedImage back = read_png(png);
    require(back.layout == PixelLayout::rgba);
    require(back.rgba.width() == rgba.width() && back.rgba.height() == rgba.height());
    require(std::memcmp(back.rgba.data(), rgba.data(), rgba.byte_size()) == 0);
    require(back.metadata.icc_profile.empty() || back.metadata.icc_profile == metadata.icc_profile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vitrell::fuzz::use_fuzz_image_limit();
    if (size < 2) return 0;
    const auto signature = static_cast<vitrell::fuzz::Signature>(
        data[0] % static_cast<uint8_t>(vitrell::fuzz::Signature::count));
    const bool tiff_name = (data[1] & 1) != 0;
    const int tolerance = data[1] >> 1;
    const std::vector<uint8_t> file = vitrell::fuzz::with_signature(signature, {data + 2, size - 2});
    const auto& path = vitrell::fuzz::scratch_file(tiff_name ? "input.tif" : "input.png");
    vitrell::fuzz::write_scratch(path, file);

    const Processor processor{std::nullopt};
    LoadedImage loaded;
    try {
        loaded = processor.open_image(path);
    } catch (const std::exception& failure) {
        require(std::string_view(failure.what()).size() > 0);
        return 0;
    }
    require(!loaded.had_alpha || has_alpha_below_255(loaded.rgba));
    if (loaded.rgba.empty() || loaded.rgba.pixel_count() > CHECKED_PIXELS) return 0;
    check_matte(loaded.rgba, tolerance);
    check_png_round_trip(loaded.rgba, loaded.metadata);
    return 0;
}
