/*
 * Holds the table of image formats and answers questions about them from it. Recognition by
 * content or by extension searches the rows in turn, while questions about a known format index
 * the table directly through format_row(), which works because the build checks that each row
 * stands at its enumerator's number. The order in which output formats are offered is kept apart
 * from the row order.
 */
#include "engine/codecs/format_table.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/codecs/header_probes.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/image_writers.hpp"
#include "text/ascii_case.hpp"

namespace vitrell {

namespace {

// A head too short for the signature is no match. The furthest reach is WebP's, 8 + 4 = 12 bytes,
// which fits in SNIFF_BYTES.
bool starts_with(std::span<const uint8_t> head, std::initializer_list<uint8_t> magic, size_t at = 0) {
    return head.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), head.begin() + at);
}

bool has_bmp_signature(std::span<const uint8_t> head) { return starts_with(head, {'B', 'M'}); }

bool has_jpeg_signature(std::span<const uint8_t> head) { return starts_with(head, {0xFF, 0xD8, 0xFF}); }

bool has_webp_signature(std::span<const uint8_t> head) {
    return starts_with(head, {'R', 'I', 'F', 'F'}) && starts_with(head, {'W', 'E', 'B', 'P'}, 8);
}

bool has_png_signature(std::span<const uint8_t> head) {
    return starts_with(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

// Classic TIFF (42) and BigTIFF (43), in either byte order.
bool has_tiff_signature(std::span<const uint8_t> head) {
    return starts_with(head, {'I', 'I', 42, 0}) || starts_with(head, {'M', 'M', 0, 42}) ||
           starts_with(head, {'I', 'I', 43, 0}) || starts_with(head, {'M', 'M', 0, 43});
}

// The rows hold spans into these arrays, so the arrays must live as long as the table.
// output_extension() takes the front one, so none may be empty.
constexpr std::array<std::string_view, 1> BMP_EXTENSIONS = {".bmp"};
constexpr std::array<std::string_view, 2> JPEG_EXTENSIONS = {".jpg", ".jpeg"};
constexpr std::array<std::string_view, 1> WEBP_EXTENSIONS = {".webp"};
constexpr std::array<std::string_view, 1> PNG_EXTENSIONS = {".png"};
// Three letters for the results, although inputs named ".tiff" are as welcome.
constexpr std::array<std::string_view, 2> TIFF_EXTENSIONS = {".tif", ".tiff"};

constexpr std::array<ImageFormatRow, 5> ROWS = {{
    {ImageFormat::bmp, "BMP", BMP_EXTENSIONS, has_bmp_signature, bmp_stated_size, read_bmp, nullptr, nullptr, false,
     false, false},
    {ImageFormat::jpeg, "JPEG", JPEG_EXTENSIONS, has_jpeg_signature, jpeg_stated_size, read_jpeg, nullptr, write_jpeg,
     false, true, false},
    {ImageFormat::webp, "WebP", WEBP_EXTENSIONS, has_webp_signature, webp_stated_size, read_webp, nullptr, write_webp,
     true, true, true},
    {ImageFormat::png, "PNG", PNG_EXTENSIONS, has_png_signature, png_stated_size, read_png, nullptr, write_png, true,
     false, true},
    {ImageFormat::tiff, "TIFF", TIFF_EXTENSIONS, has_tiff_signature, tiff_stated_size, read_tiff, read_tiff_file,
     write_tiff, true, false, false},
}};

// format_row() finds a row by its format's number.
static_assert(std::ranges::all_of(ROWS, [](const ImageFormatRow& row) {
    // A row's distance from the start is its index: WebP's row is at 2, so its enumerator must be
    // 2, and swapping two rows stops the build.
    return &row - ROWS.data() == static_cast<std::ptrdiff_t>(row.format);
}));

// PNG, the default, first and TIFF second as they always were; the newer formats after them.
constexpr std::array<OutputFormat, 4> OUTPUT_ORDER = {OutputFormat::png, OutputFormat::tiff, OutputFormat::webp,
                                                      OutputFormat::jpeg};

}  // namespace

std::span<const ImageFormatRow> image_format_rows() { return ROWS; }

// No range check: the format must be one of the enumerators that have a row.
const ImageFormatRow& format_row(ImageFormat format) { return ROWS[static_cast<size_t>(format)]; }

std::optional<ImageFormat> sniff_format(std::span<const uint8_t> head) {
    // No two signatures can match the same head, so the row order does not affect the answer.
    for (const ImageFormatRow& row : ROWS) {
        if (row.has_signature(head)) return row.format;
    }
    return std::nullopt;
}

std::optional<ImageFormat> format_of_extension(std::string_view extension) {
    for (const ImageFormatRow& row : ROWS) {
        for (const std::string_view own : row.extensions) {
            // ".TIFF" matches the second extension of its row and gives tiff, though results are
            // named ".tif"; "tiff" without the dot matches nothing.
            if (text::equal_ignoring_ascii_case(own, extension)) return row.format;
        }
    }
    return std::nullopt;
}

// Copies OUTPUT_ORDER without looking at the rows' write pointers, so a row that gains a writer is
// listed only once it is added there too.
std::vector<OutputFormat> output_formats() { return {OUTPUT_ORDER.begin(), OUTPUT_ORDER.end()}; }

bool keeps_alpha(OutputFormat format) { return format_row(format).writes_alpha; }

std::string_view output_extension(OutputFormat format) { return format_row(format).extensions.front(); }

bool takes_quality(OutputFormat format) { return format_row(format).takes_quality; }

bool takes_compression(OutputFormat format) { return format_row(format).takes_compression; }

}  // namespace vitrell
