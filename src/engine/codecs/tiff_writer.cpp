/*
 * Encodes an RGBA raster as an LZW-compressed TIFF and puts it on disk. write_tiff has
 * encode_rgba_tiff build the complete file in a MemoryFile, which libtiff reaches through
 * callbacks, and only then hands the bytes to write_file_atomically. The order of calls matters:
 * tags come before strips, and the handle is flushed and closed before the bytes are taken. A
 * failure or a stop leaves as an exception before the destination is touched.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/library_words.hpp"
#include "engine/codecs/own_mark.hpp"
#include "engine/codecs/write_progress.hpp"
#include "engine/codecs/tiff_messages.hpp"
#include "platform/atomic_file.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

using TiffHandle = CHandle<TIFF, TIFFClose>;

// The file as libtiff writes it: it seeks back to fill in offsets, so it is encoded whole in
// memory, then written to disk in one piece beside the destination. Nothing may unwind through
// libtiff, so a failed allocation becomes a short write, which libtiff reports as an error.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    // May lie past the end of `bytes` after a seek: a read there returns 0, a write fills the gap
    // with zeros.
    uint64_t position = 0;

    // `handle` is the address open_for_writing passed to libtiff, so the MemoryFile must not move
    // or die while the TIFF is open.
    static MemoryFile& of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

    static tmsize_t read(thandle_t handle, void* buffer, tmsize_t size) {
        MemoryFile& file = of(handle);
        if (size <= 0 || file.position >= file.bytes.size()) return 0;
        const size_t count = std::min<uint64_t>(static_cast<uint64_t>(size), file.bytes.size() - file.position);
        std::copy_n(file.bytes.data() + file.position, count, static_cast<uint8_t*>(buffer));
        file.position += count;
        return static_cast<tmsize_t>(count);
    }
    static tmsize_t write(thandle_t handle, void* buffer, tmsize_t size) {
        MemoryFile& file = of(handle);
        if (size <= 0) return 0;
        try {
            const uint64_t end = file.position + static_cast<uint64_t>(size);
            // Grows only when the write passes the end; going back to patch an offset overwrites
            // in place and keeps what follows.
            if (end > file.bytes.size()) file.bytes.resize(end);
        } catch (const std::exception&) {
            // Both the bytes and the position are still as they were before the call.
            return 0;
        }
        std::copy_n(static_cast<const uint8_t*>(buffer), size, file.bytes.data() + file.position);
        file.position += static_cast<uint64_t>(size);
        return size;
    }
    static toff_t seek(thandle_t handle, toff_t offset, int whence) {
        MemoryFile& file = of(handle);
        const uint64_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.bytes.size() : 0;
        // `offset` is unsigned, so a step backwards arrives as a huge value and the sum wraps to
        // the right place: 100 plus 2^64 - 4 gives 96.
        file.position = base + offset;
        return file.position;
    }
    static toff_t size(thandle_t handle) { return of(handle).bytes.size(); }
    // Nothing to release: the buffer belongs to the caller and outlives the handle.
    static int close(thandle_t) { return 0; }
    // Zero says that no mapping is available, which makes libtiff use the read callback.
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}
};

TiffHandle open_for_writing(MemoryFile& file, const fs::path& destination, TiffMessages& messages) {
    const TiffOpenOptions options = tiff_open_options(messages);
    // No file is opened under this name; libtiff uses it to label its messages.
    return TiffHandle(TIFFClientOpenExt(path_to_utf8(destination.filename()).c_str(), "w", &file, MemoryFile::read,
                                        MemoryFile::write, MemoryFile::seek, MemoryFile::close, MemoryFile::size,
                                        MemoryFile::map, MemoryFile::unmap, options.get()));
}

// "<destination>: <our own words>（<libtiff's first complaint>）", as the other writers name the
// file the user asked for, never the temporary one.
[[noreturn]] void fail(const fs::path& destination, const std::string& first_error, const char* fallback) {
    throw std::runtime_error(path_to_utf8(destination) + ": " + with_library_words(fallback, first_error));
}

uint16_t tiff_unit(ResolutionUnit unit) {
    switch (unit) {
        case ResolutionUnit::inch: return RESUNIT_INCH;
        case ResolutionUnit::centimetre: return RESUNIT_CENTIMETER;
        case ResolutionUnit::unknown: break;
    }
    // With no unit the two resolutions still state the pixel's aspect ratio.
    return RESUNIT_NONE;
}

// Absent metadata counts as success and leaves its tags out; false means libtiff refused a tag.
bool tag_metadata(TIFF* t, const ImageMetadata& metadata) {
    if (const std::optional<Resolution>& resolution = metadata.resolution) {
        const bool tagged = TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution->x) &&
                            TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution->y) &&
                            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, tiff_unit(resolution->unit));
        if (!tagged) return false;
    }
    const std::vector<uint8_t>& profile = metadata.icc_profile;
    // TIFFSetField is variadic and converts nothing, so the count must be cast to the 32-bit type
    // this tag expects.
    return profile.empty() ||
           TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
}

std::vector<uint8_t> encode_rgba_tiff(const RgbaImage& image, const fs::path& destination,
                                      const ImageMetadata& metadata, const WriteProgress& progress) {
    // Declared before the handle, hence destroyed after it: when an exception unwinds, TIFFClose
    // may still write here.
    MemoryFile file;
    // The writer's messages name the file the user asked for instead of a libtiff part.
    TiffMessages messages{.with_module = false, .first_error = {}};
    const std::string& first_error = messages.first_error;
    TiffHandle tiff = open_for_writing(file, destination, messages);
    if (!tiff) fail(destination, first_error, "TIFF 文件无法创建");
    TIFF* t = tiff.get();
    // The fourth sample is unassociated alpha: colours are stored without being multiplied by it.
    const uint16_t extra_samples[] = {EXTRASAMPLE_UNASSALPHA};
    // The chain stops at the first refused tag. Compression has to precede the predictor, a tag
    // libtiff knows only once the LZW codec is set.
    const bool tagged = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width()) &&
                        TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height()) &&
                        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4) &&
                        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra_samples) &&
                        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
                        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
                        TIFFSetField(t, TIFFTAG_SOFTWARE, std::string(SOFTWARE_NAME).c_str()) &&
                        tag_metadata(t, metadata);
    if (!tagged) fail(destination, first_error, "TIFF 标签无法写入");
    // The default follows from the row size, so width and sample tags must be set by now. At least
    // 1, since it is a divisor and the loop's step below.
    const uint32_t rows_per_strip = std::max<uint32_t>(1, TIFFDefaultStripSize(t, 0));
    if (!TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip)) fail(destination, first_error, "TIFF 标签无法写入");

    // The predictor rewrites the buffer it is given, so each strip is encoded from a scratch copy.
    std::vector<uint8_t> strip(size_t{rows_per_strip} * image.row_bytes());
    // Strips rounded up: 10 rows at 4 per strip give (10 + 3) / 4 = 3.
    WriteProgressCounter strips_done(progress, (uint64_t{image.height()} + rows_per_strip - 1) / rows_per_strip);
    for (uint32_t first_row = 0, index = 0; first_row < image.height(); first_row += rows_per_strip, ++index) {
        throw_if_stopped();
        // The last strip may be shorter: 10 rows at 4 per strip go out as 4, 4 and 2.
        const uint32_t rows = std::min(rows_per_strip, image.height() - first_row);
        const size_t bytes = size_t{rows} * image.row_bytes();
        // One copy spans all the strip's rows, which relies on the raster holding them without
        // gaps.
        std::copy_n(image.row(first_row), bytes, strip.data());
        if (TIFFWriteEncodedStrip(t, index, strip.data(), static_cast<tmsize_t>(bytes)) < 0) {
            fail(destination, first_error, "TIFF 数据无法写入");
        }
        strips_done.add();
    }
    // Flushed explicitly because TIFFClose returns nothing, so an error in writing the directory
    // would go unnoticed there.
    if (!TIFFFlush(t)) fail(destination, first_error, "TIFF 文件无法写入");
    // Closing may still write through the callbacks, so it must come before the buffer is moved
    // out.
    tiff.reset();
    return std::move(file.bytes);
}

}  // namespace

void write_tiff(const WriteRequest& request) {
    write_file_atomically(request.destination, encode_rgba_tiff(request.image, request.destination, request.metadata, request.progress));
}

}  // namespace vitrell
