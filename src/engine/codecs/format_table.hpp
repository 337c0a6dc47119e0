#pragma once
// Every image format the program knows, one row each: its name, the file name extensions that stand
// for it, how a file of it is recognised and measured, and the code that reads and writes it. What
// lists or picks formats (gathering, the dialogs' filters, the command line's help, the output
// format list, output file names) reads these rows, so a format is described here and nowhere else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/codecs/image_format.hpp"
#include "engine/codecs/source_file.hpp"
#include "engine/image/decoded_image.hpp"
#include "engine/image/image_size.hpp"

namespace vitrell {

class HeaderReader;
struct WriteRequest;

// Sniffing looks at no more than a file's first SNIFF_BYTES bytes.
inline constexpr size_t SNIFF_BYTES = 16;

struct ImageFormatRow {
    ImageFormat format;
    // As the window's format list, the settings file and the command line name the format.
    std::string_view name;
    // Lower case, dot included, in the order the program lists them; an output file takes the first.
    std::span<const std::string_view> extensions;
    // Whether a file's first bytes (SNIFF_BYTES, or all of a shorter file) carry the format's signature.
    bool (*has_signature)(std::span<const uint8_t> head);
    // The size the header states, read without decoding; nothing when the header is cut short.
    std::optional<ImageSize> (*stated_size)(HeaderReader& file);
    DecodedImage (*read)(std::span<const uint8_t> file);
    // The same reader on the file itself, for a format read piece by piece; null: `read` takes the
    // file's bytes in memory.
    DecodedImage (*read_file)(SourceFile file);
    // Null for a format the program only reads.
    void (*write)(const WriteRequest& request);
    // Whether the writer stores alpha; a format without it gets an image already flattened over a
    // background colour, since its writer drops the alpha channel.
    bool writes_alpha;
    // Whether the writer takes a quality (WriteRequest::quality).
    bool takes_quality;
    // Whether the writer has a lossless effort to choose (WriteRequest::compression).
    bool takes_compression;
};

// Every row, in the order of ImageFormat.
[[nodiscard]] std::span<const ImageFormatRow> image_format_rows();
[[nodiscard]] const ImageFormatRow& format_row(ImageFormat format);

// The format whose signature starts `head`, a file's first bytes; nothing for any other content.
[[nodiscard]] std::optional<ImageFormat> sniff_format(std::span<const uint8_t> head);

// The format a file name extension stands for: dot included, compared without regard to ASCII case.
[[nodiscard]] std::optional<ImageFormat> format_of_extension(std::string_view extension);

// The formats with a writer, in the order of the window's format list: the default first, then the
// formats that keep alpha, then the rest.
[[nodiscard]] std::vector<OutputFormat> output_formats();

// Whether an output of the format keeps the alpha channel; if not, flatten the image first.
[[nodiscard]] bool keeps_alpha(OutputFormat format);

// Whether the format's encoder takes a quality (the lossy ones).
[[nodiscard]] bool takes_quality(OutputFormat format);

// Whether the format's encoder works harder or faster as the compression says (the lossless ones;
// TIFF's LZW has no effort to choose).
[[nodiscard]] bool takes_compression(OutputFormat format);

// The extension of an output file, dot included.
[[nodiscard]] std::string_view output_extension(OutputFormat format);

}  // namespace vitrell
