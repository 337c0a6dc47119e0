#pragma once
// The PNG encoding step on its own, so that the compressor behind it can be exchanged without
// touching how files are written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/codecs/compression.hpp"
#include "engine/codecs/write_progress.hpp"
#include "engine/image/image_metadata.hpp"
#include "engine/image/rgba_image.hpp"

namespace vitrell {

// A complete PNG file: 8-bit truecolour with alpha, not interlaced. For the smallest file, rows are
// filtered and deflated, band by band, the cheapest way that still comes out at least as small as
// libpng with zlib at level 9 writes them (for a large image, as far as probes of its bands can
// foretell: within about a per cent); fast compression deflates them at a middle level instead.
// The bytes depend on the image, metadata and compression alone, not on how many cores helped.
// The colour profile goes into iCCP and the resolution into pHYs when PNG can state it (per metre,
// or an aspect ratio).
// Throws std::runtime_error with the encoder's message (an empty image is refused).
[[nodiscard]] std::vector<uint8_t> encode_png(const RgbaImage& image, const ImageMetadata& metadata,
                                              Compression compression = Compression::smallest);

// Takes the file's bytes in order, piece by piece.
using ByteSink = std::function<void(std::span<const uint8_t>)>;
// The same file handed to `sink` as it is put together, so that it need not be held whole: the
// image data piece by piece, each released once handed on. `progress` counts the bands
// (png_bands) whose rows are compressed, as they are done, whichever core did them.
void encode_png(const RgbaImage& image, const ImageMetadata& metadata, Compression compression, const ByteSink& sink,
                const WriteProgress& progress = {});
// The same without metadata: no chunks beyond the image's own.
[[nodiscard]] std::vector<uint8_t> encode_png(const RgbaImage& image);

// A run of whole filtered rows that the encoder filters and deflates on its own: where it starts in
// the filtered stream (each row with its filter-type byte) and how many bytes it holds.
struct PngBand {
    size_t offset = 0;
    size_t size = 0;
};

// The bands the encoder cuts an image's filtered rows into, in order, covering them all.
[[nodiscard]] std::vector<PngBand> png_bands(const RgbaImage& image);

}  // namespace vitrell
