#pragma once
// One writer per output format. Each replaces the destination whole or not at all.

#include <filesystem>
#include <optional>

#include "engine/codecs/compression.hpp"
#include "engine/codecs/write_progress.hpp"
#include "engine/image/image_metadata.hpp"
#include "engine/image/rgba_image.hpp"

namespace vitrell {

// The quality of a JPEG written without one: high, so the chroma keeps every pixel (see write_jpeg).
inline constexpr int DEFAULT_JPEG_QUALITY = 90;

// What a writer is asked to write, and where. Every writer takes the same request, so a setting
// that only some formats use joins it as a field and the writers that ignore it stay as they are.
struct WriteRequest {
    inline static const ImageMetadata NO_METADATA{};
    inline static const WriteProgress NO_PROGRESS{};

    const RgbaImage& image;
    const std::filesystem::path& destination;
    // Written as far as the format holds it.
    const ImageMetadata& metadata = NO_METADATA;
    // 1 to 100 for a lossy encoding; nothing for the format's own choice. Formats that are always
    // lossless ignore it.
    std::optional<int> quality = std::nullopt;
    // The lossless encoders' effort (PNG, lossless WebP); lossy encodings and TIFF's LZW, which has
    // no effort to choose, ignore it.
    Compression compression = Compression::smallest;
    // Told how far the image data has come: PNG by bands, TIFF by strips, WebP by the encoder's
    // percentage, JPEG by thousandths of its passes.
    const WriteProgress& progress = NO_PROGRESS;
};

// 8-bit truecolour with alpha, compressed as the request's compression says; the software's name (own_mark)
// as tEXt, the resolution as pHYs and the colour profile as iCCP.
void write_png(const WriteRequest& request);

// RGB plus one unassociated-alpha extra sample, 8 bits per sample, LZW; the software's name
// (own_mark), the resolution and the colour profile in their tags.
void write_tiff(const WriteRequest& request);

// Lossless with alpha without a quality (the colour under fully transparent pixels may change),
// lossy at the quality with the alpha kept lossless, always in the extended container. The colour
// profile as the ICCP chunk; the software's name (own_mark) and a resolution in inches or
// centimetres in an EXIF chunk, since the container has no fields of its own for them.
void write_webp(const WriteRequest& request);

// Baseline JPEG at the quality (DEFAULT_JPEG_QUALITY without one), Huffman tables optimised,
// chroma halved both ways below quality 90 and kept whole from 90. JPEG has no alpha: only the
// colour channels are written, so the caller flattens the image over a background first. The
// resolution as the JFIF density, the software's name (own_mark) as a comment, the colour profile
// in APP2 segments.
void write_jpeg(const WriteRequest& request);

}  // namespace vitrell
