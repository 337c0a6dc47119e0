/*
 * Builds TIFF files in memory by running libtiff's writer over a string instead of a file on disk.
 * For each page, make_tiff checks the sample count, sets the tags, writes the pixels as strips or
 * tiles and then closes the directory. The tags have to come before the pixels, because libtiff
 * lays out the data from them. Pages carry interleaved 16-bit samples, which are packed down to
 * the page's bit depth just before they are written. The string is complete only once the TIFF
 * handle has been closed.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

// A growable in-memory file for TIFFClientOpen.
struct MemoryFile {
    std::string bytes;
    // May lie past the end of bytes, since seeking does not clamp. A read there yields 0 bytes,
    // and a write fills the gap with zeros.
    uint64_t position = 0;
};

MemoryFile& file_of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t size) {
    MemoryFile& file = file_of(handle);
    // The comparison keeps the unsigned subtraction from wrapping. With 100 bytes and position 96,
    // a request for 8 gets 4.
    const uint64_t available = file.position < file.bytes.size() ? file.bytes.size() - file.position : 0;
    const auto count = static_cast<tmsize_t>(std::min<uint64_t>(available, static_cast<uint64_t>(size)));
    std::memcpy(out, file.bytes.data() + file.position, static_cast<size_t>(count));
    file.position += static_cast<uint64_t>(count);
    return count;
}

tmsize_t write_proc(thandle_t handle, void* data, tmsize_t size) {
    MemoryFile& file = file_of(handle);
    const uint64_t end = file.position + static_cast<uint64_t>(size);
    // Grows but never shrinks, because libtiff goes back to patch offsets near the start. With 100
    // bytes, writing 8 at position 96 grows the string to 104, while writing 4 at position 4
    // leaves the length alone.
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, data, static_cast<size_t>(size));
    file.position = end;
    return size;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = file_of(handle);
    // SEEK_SET needs no adjustment. A negative offset arrives as a huge unsigned value, and the
    // wrapping addition still lands on the right place.
    if (whence == SEEK_CUR) offset += file.position;
    if (whence == SEEK_END) offset += file.bytes.size();
    file.position = offset;
    return offset;
}

// Nothing to release: the string belongs to make_tiff and outlives the handle.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return file_of(handle).bytes.size(); }
// Zero means that the file cannot be mapped, which leaves libtiff with the read callback.
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// Samples stored per pixel, alpha included. A palette pixel is one index, so it counts as 1.
int colour_channels(TiffColor color) {
    switch (color) {
        case TiffColor::Grey:
        case TiffColor::BilevelMinIsWhite:
        case TiffColor::Palette: return 1;
        case TiffColor::GreyAlpha: return 2;
        case TiffColor::Rgb:
        case TiffColor::YCbCrJpeg: return 3;
        case TiffColor::RgbaUnassociated:
        case TiffColor::RgbaAssociated:
        case TiffColor::Cmyk: return 4;
    }
    return 0;
}

uint16_t photometric_of(TiffColor color) {
    switch (color) {
        case TiffColor::Grey:
        case TiffColor::GreyAlpha: return PHOTOMETRIC_MINISBLACK;
        case TiffColor::BilevelMinIsWhite: return PHOTOMETRIC_MINISWHITE;
        case TiffColor::Palette: return PHOTOMETRIC_PALETTE;
        case TiffColor::Cmyk: return PHOTOMETRIC_SEPARATED;
        case TiffColor::YCbCrJpeg: return PHOTOMETRIC_YCBCR;
        // Covers RGB and both RGBA kinds. Alpha is not part of the photometric value; write_tags
        // declares it as an extra sample.
        default: return PHOTOMETRIC_RGB;
    }
}

// One row of the samples [first, first + count) every `step`, packed at `bits` per sample.
std::vector<uint8_t> pack(const uint16_t* samples, size_t count, size_t step, int bits) {
    // Rounds up to whole bytes, since a TIFF row starts on a byte boundary: 10 samples of 1 bit
    // take 17 / 8 = 2 bytes. The zero fill matters because the branch below ORs into it.
    std::vector<uint8_t> out((count * bits + 7) / 8, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t value = samples[i * step];
        if (bits == 16) {
            std::memcpy(out.data() + i * 2, &value, 2);  // native order; libtiff records it
        } else {
            const size_t bit = i * bits;
            // The first sample goes into the high bits. At 4 bits, sample 0 is shifted by 4 and
            // sample 1 by 8 - 4 - 4 = 0. This needs a depth of 1, 2, 4 or 8, and values that fit
            // it, or they would spill into a neighbour.
            out[bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
        }
    }
    return out;
}

void write_tags(TIFF* tif, const TiffPage& page, int samples_per_pixel) {
    const bool jpeg = page.color == TiffColor::YCbCrJpeg;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples_per_pixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric_of(page.color));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, jpeg ? COMPRESSION_JPEG : page.compression);
    // These two settings belong to the JPEG codec and exist only after the compression tag has
    // selected it. RGB colour mode makes libtiff convert the RGB samples to YCbCr while encoding.
    if (jpeg) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (page.color == TiffColor::Cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (page.orientation != ORIENTATION_TOPLEFT) TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation);
    if (page.resolution) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(page.resolution->x));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(page.resolution->y));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, page.resolution->unit);
    }
    if (!page.icc_profile.empty()) {
        // TIFFSetField is variadic, so the count must have exactly the width libtiff reads.
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(page.icc_profile.size()), page.icc_profile.data());
    }
    if (page.color == TiffColor::GreyAlpha || page.color == TiffColor::RgbaUnassociated ||
        page.color == TiffColor::RgbaAssociated) {
        const uint16_t kind =
            page.color == TiffColor::RgbaAssociated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (page.color == TiffColor::Palette) {
        // libtiff reads 2^bits entries from each array whatever the page supplies, for example 16
        // at 4 bits. A short colormap leaves the rest black, and surplus entries are dropped.
        std::vector<uint16_t> red(size_t{1} << page.bits), green(red.size()), blue(red.size());
        for (size_t i = 0; i < page.colormap.size() && i < red.size(); ++i) {
            red[i] = page.colormap[i][0];
            green[i] = page.colormap[i][1];
            blue[i] = page.colormap[i][2];
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (page.tile_size != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, page.tile_size);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, page.tile_size);
    } else {
        // The default strip size is worked out from the tags set above, so this has to come after
        // them.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     page.rows_per_strip != 0 ? page.rows_per_strip : TIFFDefaultStripSize(tif, 0));
    }
}

bool write_strips(TIFF* tif, const TiffPage& page, int spp) {
    const size_t row_samples = size_t{page.width} * spp;
    const int planes = page.planar ? spp : 1;
    for (int plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < page.height; ++y) {
            const uint16_t* row = page.samples.data() + y * row_samples;
            // Planar pages take every spp-th sample, starting at the plane's own. In an RGB row 4
            // pixels wide, plane 1 picks samples 1, 4, 7 and 10.
            std::vector<uint8_t> packed = page.planar ? pack(row + plane, page.width, spp, page.bits)
                                                      : pack(row, row_samples, 1, page.bits);
            if (TIFFWriteScanline(tif, packed.data(), y, static_cast<uint16_t>(plane)) < 0) return false;
        }
    }
    return true;
}

bool write_tiles(TIFF* tif, const TiffPage& page, int spp) {
    const uint32_t size = page.tile_size;
    for (uint32_t ty = 0; ty < page.height; ty += size) {
        for (uint32_t tx = 0; tx < page.width; tx += size) {
            // Tiles at the right and bottom edges are still written at full size, padded with
            // zeros. With width 20 and tile size 16, the second tile holds 4 real columns and 12
            // empty ones.
            std::vector<uint16_t> tile(size_t{size} * size * spp, 0);
            for (uint32_t y = ty; y < std::min(page.height, ty + size); ++y) {
                for (uint32_t x = tx; x < std::min(page.width, tx + size); ++x) {
                    std::copy_n(page.samples.data() + (size_t{y} * page.width + x) * spp, spp,
                                tile.data() + (size_t{y - ty} * size + (x - tx)) * spp);
                }
            }
            // Packing the tile as one run works because TIFF tile sides are multiples of 16, so
            // even 1-bit rows end on a byte boundary.
            std::vector<uint8_t> packed = pack(tile.data(), tile.size(), 1, page.bits);
            if (TIFFWriteTile(tif, packed.data(), tx, ty, 0, 0) < 0) return false;
        }
    }
    return true;
}

}  // namespace

std::string make_tiff(std::span<const TiffPage> pages, bool big_tiff) {
    // Must be declared before the handle: if a page throws, TIFFClose runs during unwinding and
    // may still write here.
    MemoryFile file;
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(
        TIFFClientOpen("fixture", big_tiff ? "w8" : "w", &file, read_proc, write_proc, seek_proc, close_proc,
                       size_proc, map_proc, unmap_proc),
        &TIFFClose);
    if (!tif) throw std::runtime_error("make_tiff: TIFFClientOpen failed");
    for (const TiffPage& page : pages) {
        const int spp = colour_channels(page.color);
        // The writers index the samples without further checks, so the count has to match exactly:
        // a 2 x 2 RGB page needs 12.
        if (page.samples.size() != size_t{page.width} * page.height * spp) {
            throw std::invalid_argument("make_tiff: sample count does not match the size");
        }
        if (page.tile_size != 0 && page.planar) throw std::invalid_argument("make_tiff: planar tiles unsupported");
        write_tags(tif.get(), page, spp);
        // Puts the directory ahead of the pixel data. TIFFWriteDirectory is still needed
        // afterwards to record where the data went.
        if (page.directory_first && !TIFFCheckpointDirectory(tif.get())) {
            throw std::invalid_argument("make_tiff: libtiff refused the directory");
        }
        const bool written = page.tile_size != 0 ? write_tiles(tif.get(), page, spp)
                                                 : write_strips(tif.get(), page, spp);
        // Also resets the tags, so the next page starts from libtiff's defaults.
        if (!written || !TIFFWriteDirectory(tif.get())) throw std::invalid_argument("make_tiff: libtiff refused the page");
    }
    // Closing flushes what libtiff still holds, so it must happen before the bytes are copied.
    tif.reset();
    return file.bytes;
}

std::string make_tiff(const TiffPage& page) { return make_tiff(std::span(&page, 1)); }

std::string make_tiff(const RgbaImage& image) {
    return make_tiff(TiffPage{.width = image.width(),
                              .height = image.height(),
                              .color = TiffColor::RgbaUnassociated,
                              .samples = rgba_samples(image)});
}

}  // namespace vitrell::testing
