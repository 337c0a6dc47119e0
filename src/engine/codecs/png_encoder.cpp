// Rows are filtered in bands of whole rows, on whichever core is free. The filtered stream then
// goes one of these ways:
// - Large detailed images (photographs): each band deflated on its own, again in parallel, and the
//   bands' streams joined into the one zlib stream that PNG requires. A band is deflated the
//   cheapest way that keeps the whole image below zlib's level 9 on libpng's rows: every band is
//   judged by a probe from its middle, compressed the cheap ways and the reference's, and starts on
//   libdeflate's lazy CHEAP_LEVEL or zlib's run-length matching (grain and sensor noise, where runs
//   are the only repeats worth coding), on rows filtered for the least entropy. Where the
//   estimates add up to more than the reference, the probes are compressed by libdeflate's
//   near-optimal parser too, and the bands where it saves most move to that parser
//   (smooth skies and gradients, where it saves 10 to 25 %), and if that is not enough either, to
//   libpng's own rows and zlib 9 (content of long repeats). A band starts without the previous
//   band's history, which costs a few hundred bytes.
// - Small detailed images: libpng's rows, each band by the near-optimal parser. On drawn content
//   (logos, screenshots) only this parser stays below zlib's level 9.
// - Nearly flat content (clip art, icons, flat backgrounds): libpng's rows and zlib at level 9 with
//   libpng's settings, which on such data is both fast and at least as small as the others.
// Fast compression filters rows for the least entropy and deflates every band at libdeflate's
// middle level, or by runs where a sample codes smaller that way.
// Band sizes and every choice depend on the image and the compression alone, so the output does too.
// A large image's rows are filtered band by band and its compressed bands go out in order as they
// are made, so that beside the image itself only a few bands' worth of data is held at a time.

#include "engine/codecs/png_encoder.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/codecs/c_handles.hpp"
#include "engine/codecs/deflate_join.hpp"
#include "engine/codecs/own_mark.hpp"
#include "engine/codecs/png_row_filter.hpp"
#include "platform/large_buffer.hpp"
#include "platform/parallel_tasks.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// libdeflate's lowest near-optimal level: smaller than zlib's level 9 on the same filtered rows of
// detailed content, and several times cheaper than its levels 11 and 12.
constexpr int NEAR_OPTIMAL_LEVEL = 10;
// libdeflate's middle level, for fast compression: a tenth of the near-optimal parser's CPU on
// photographs or less, for 4 to 27 % more bytes (the most on smooth skies, which only that parser
// codes well); level 7 costs twice the CPU and still adds up to 19 %.
constexpr int FAST_LEVEL = 6;
// For the smallest file, a large image's bands start on this libdeflate level (lazy matching: 0.06
// to 0.16 of zlib 9's CPU on photographs, for 1 % fewer to 7 % more bytes than it) or on runs, and
// only as many move to a dearer way as it takes to stay below zlib 9 on libpng's rows. Level 8
// costs twice as much for 1 to 4 % fewer bytes, which the near-optimal parser buys as cheaply
// where it is needed, and on grainy photographs that level 7 already codes smaller, not at all.
constexpr int CHEAP_LEVEL = 7;
// Each band is judged by a probe: this many filtered bytes from its middle, a few rows of a large
// photograph, compressed every way (about 5 % of the zlib-9 pipeline's CPU on a photograph).
constexpr size_t PROBE_BYTES = size_t{64} << 10;
// A probe lacks the history that the band as a whole has, and the ways miss it unequally: measured
// on photographs and wallpapers against the reference's probe, the near-optimal parser comes out on
// the probe as on the band, runs 2.5 to 3 % smaller than on the band, and CHEAP_LEVEL by a nearly
// fixed 30 to 135 bytes a probe smaller (0.1 % of a grainy photograph's probe, 1.8 % of a smooth
// one's). Each way's probe is raised by what it flatters (runs, cheap, near-optimal, the reference).
struct ProbeFlattery {
    size_t share;  // 1/share of the probe's size, or none
    size_t bytes;  // and these bytes
};
constexpr size_t NO_SHARE = std::numeric_limits<size_t>::max();
constexpr std::array<ProbeFlattery, 4> PROBE_FLATTERY = {{{32, 0}, {NO_SHARE, 128}, {NO_SHARE, 0}, {NO_SHARE, 0}}};
// The estimates must add up to at least 1/PROBE_MARGIN_SHARE below the reference's: what they
// still miss, and the history that the bands lack of each other's.
constexpr size_t PROBE_MARGIN_SHARE = 128;
// Images with at most this many filtered bytes (about 2 megapixels) take the near-optimal parser.
constexpr size_t SMALL_IMAGE_BYTES = size_t{8} << 20;
// The share of a band that fast compression tries both ways before one of them takes the whole band.
constexpr size_t BAND_SAMPLE_BYTES = size_t{256} << 10;
// Filtered bytes per band: enough bands for the cores of one machine on a large photo, few enough
// that the history lost at each band start stays negligible.
constexpr size_t BAND_TARGET_BYTES = size_t{2} << 20;
// Content that deflate squeezes this many times is nearly flat (clip art, icons, flat
// backgrounds): zlib finds its long matches at once there, so it is cheap for zlib as well.
constexpr size_t FLAT_RATIO = 32;
// Nearly flat content is recognised from a sample: slices spread evenly over the filtered rows,
// about one byte in SAMPLE_SHARE, compressed at libdeflate's fastest level.
constexpr size_t SAMPLE_SLICE_BYTES = size_t{32} << 10;
constexpr size_t SAMPLE_SHARE = 8;
// Small data is cheap for zlib too. Both compressors are tried on it and the smaller stream kept:
// a tiny image's stream is a few bytes either way, and which block layout wins is not known ahead.
constexpr size_t CHEAP_FOR_ZLIB_BYTES = size_t{64} << 10;
// Chunk lengths are 31-bit; IDAT payloads stay far below that.
constexpr size_t MAX_IDAT_BYTES = size_t{1} << 30;
// The image data goes out as it is made, in chunks of at least this much (but the last).
constexpr size_t MIN_IDAT_BYTES = size_t{64} << 10;
// PNG's own limit on width and height.
constexpr uint32_t MAX_PNG_SIDE = 0x7FFFFFFF;

constexpr std::array<uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window, flagged as compressed at the highest level.
constexpr std::array<uint8_t, 2> ZLIB_HEADER = {0x78, 0xDA};

using Compressor = CHandle<libdeflate_compressor, libdeflate_free_compressor>;
// A zlib stream in consecutive pieces, so that bands need not be copied together first.
using StreamPieces = std::vector<std::vector<uint8_t>>;
// Takes a zlib stream's pieces in order.
using PieceSink = std::function<void(std::vector<uint8_t>)>;

// An image's filtered rows by one rule, handed out band by band. A small image's rows are filtered
// once, in parallel, and kept whole, since they are compressed more than one way; a large image's
// rows are filtered where they are used and dropped after, so that they never exist whole beside
// the image and its compressed stream.
class FilteredRows {
public:
    FilteredRows(const RgbaImage& image, RowFilterRule rule, bool kept_whole)
        : image_(image), rule_(rule), row_size_(filtered_row_bytes(image)), bands_(png_bands(image)) {
        if (kept_whole) {
            whole_.emplace(size());
            run_tasks_in_parallel(bands_.size(), usable_core_count(), [&](size_t i) {
                filter(bands_[i].offset, bands_[i].size, whole_->data() + bands_[i].offset);
            });
        }
    }

    [[nodiscard]] const std::vector<PngBand>& bands() const { return bands_; }
    [[nodiscard]] size_t size() const { return row_size_ * image_.height(); }

    // Calls `use` with the filtered bytes [offset, offset + count), which may start and end inside rows.
    template <typename Use>
    void with_bytes(size_t offset, size_t count, Use use) const {
        if (whole_) {
            use(std::span<const uint8_t>(whole_->data() + offset, count));
            return;
        }
        const size_t first = offset / row_size_ * row_size_;
        const size_t end = (offset + count + row_size_ - 1) / row_size_ * row_size_;
        ByteBuffer rows(end - first);
        filter(first, rows.size, rows.data());
        use(std::span<const uint8_t>(rows.data() + (offset - first), count));
    }

    template <typename Use>
    void with_band(size_t index, Use use) const {
        with_bytes(bands_[index].offset, bands_[index].size, use);
    }

private:
    // Filters whole rows: `offset` and `count` are multiples of the row size.
    void filter(size_t offset, size_t count, uint8_t* out) const {
        filter_png_rows(image_, static_cast<uint32_t>(offset / row_size_),
                        static_cast<uint32_t>((offset + count) / row_size_), out, rule_);
    }

    const RgbaImage& image_;
    const RowFilterRule rule_;
    const size_t row_size_;
    const std::vector<PngBand> bands_;
    std::optional<ByteBuffer> whole_;
};

std::vector<uint8_t> libdeflate_raw(std::span<const uint8_t> data, int level) {
    const Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    ByteBuffer room(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    const size_t size = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), room.data(), room.size);
    if (size == 0) throw std::runtime_error("PNG 数据无法压缩");
    return {room.data(), room.data() + size};
}

class Deflater {
public:
    // windowBits as zlib takes them: positive for a zlib stream, negative for raw deflate.
    Deflater(int window_bits, int strategy) {
        const int status = deflateInit2(&stream_, 9, Z_DEFLATED, window_bits, 8, strategy);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib 压缩器无法创建");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
};

// zlib's bound for a whole stream at these settings, worked out in size_t: deflateBound takes its
// length in 32 bits on Windows, where a large image's rows exceed that.
[[nodiscard]] size_t deflate_bound(size_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 13; }

// zlib's deflate fed piece by piece: the stream it makes does not depend on how its input is cut.
class ZlibCompressor {
public:
    // `total_size`: the input of the whole stream, which bounds its output.
    ZlibCompressor(int window_bits, int strategy, size_t total_size)
        : deflater_(window_bits, strategy), room_(deflate_bound(total_size)) {}

    // Fed in slices, as zlib counts input and output room in 32 bits; a stop is seen between input
    // slices. The last piece ends the stream.
    void add(std::span<const uint8_t> data, bool last) {
        constexpr size_t IN_SLICE = size_t{4} << 20;
        constexpr size_t OUT_SLICE = size_t{1} << 30;
        z_stream& z = deflater_.get();
        const uint8_t* in = data.data();
        size_t in_left = data.size();
        for (;;) {
            throw_if_stopped();
            const size_t in_slice = std::min(in_left, IN_SLICE);
            const bool finishing = last && in_slice == in_left;
            if (in_left == 0 && !finishing) return;
            const size_t out_room = std::min(room_.size - used_, OUT_SLICE);
            z.next_in = const_cast<Bytef*>(in);  // zlib only reads through it
            z.avail_in = static_cast<uInt>(in_slice);
            z.next_out = room_.data() + used_;
            z.avail_out = static_cast<uInt>(out_room);
            const int status = deflate(&z, finishing ? Z_FINISH : Z_NO_FLUSH);
            const size_t consumed = in_slice - z.avail_in;
            const size_t produced = out_room - z.avail_out;
            in += consumed;
            in_left -= consumed;
            used_ += produced;
            if (status == Z_STREAM_END) return;
            if ((status != Z_OK && status != Z_BUF_ERROR) || (consumed == 0 && produced == 0)) {
                throw std::runtime_error("PNG 数据无法压缩");
            }
        }
    }

    [[nodiscard]] std::vector<uint8_t> stream() const { return {room_.data(), room_.data() + used_}; }

private:
    Deflater deflater_;
    ByteBuffer room_;
    size_t used_ = 0;
};

std::vector<uint8_t> zlib_compress(std::span<const uint8_t> data, int window_bits, int strategy) {
    ZlibCompressor compressor(window_bits, strategy, data.size());
    compressor.add(data, true);
    return compressor.stream();
}

// Raw deflate of one band with zlib's run-length matching (distance one only).
std::vector<uint8_t> run_length_raw(std::span<const uint8_t> data) { return zlib_compress(data, -MAX_WBITS, Z_RLE); }

std::vector<uint8_t> near_optimal_raw(std::span<const uint8_t> band) { return libdeflate_raw(band, NEAR_OPTIMAL_LEVEL); }

// Raw deflate as libpng has zlib write its rows: level 9, Z_FILTERED.
std::vector<uint8_t> libpng_zlib_raw(std::span<const uint8_t> rows) {
    return zlib_compress(rows, -MAX_WBITS, Z_FILTERED);
}

// Runs where a sample says runs code the band smaller (grain), else libdeflate at `level`.
std::vector<uint8_t> parsed_or_run_length_raw(std::span<const uint8_t> band, int level) {
    if (band.size() <= BAND_SAMPLE_BYTES) {
        std::vector<uint8_t> runs = run_length_raw(band);
        std::vector<uint8_t> parsed = libdeflate_raw(band, level);
        return runs.size() < parsed.size() ? runs : parsed;
    }
    const std::span<const uint8_t> sample = band.first(BAND_SAMPLE_BYTES);
    const bool runs_win = run_length_raw(sample).size() < libdeflate_raw(sample, level).size();
    return runs_win ? run_length_raw(band) : libdeflate_raw(band, level);
}

std::array<uint8_t, 4> big_endian(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// Hands pieces made in any order on in their order, each as soon as those before it are.
class InOrder {
public:
    InOrder(size_t count, const PieceSink& sink) : waiting_(count), sink_(sink) {}

    void put(size_t index, std::vector<uint8_t> piece) {
        const std::lock_guard lock(mutex_);
        waiting_[index] = std::move(piece);
        for (; next_ < waiting_.size() && waiting_[next_]; ++next_) {
            sink_(std::move(*waiting_[next_]));
            waiting_[next_].reset();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<std::vector<uint8_t>>> waiting_;
    size_t next_ = 0;
    const PieceSink& sink_;
};

// One band's raw deflate stream and the Adler-32 of the rows it holds.
struct DeflatedBand {
    std::vector<uint8_t> raw;
    uint32_t adler = 1;
};

template <typename RawDeflate>
DeflatedBand deflate_band(const FilteredRows& rows, size_t index, RawDeflate deflate_raw) {
    DeflatedBand band;
    rows.with_band(index, [&](std::span<const uint8_t> data) {
        band.adler = libdeflate_adler32(1, data.data(), data.size());
        band.raw = deflate_raw(data);
    });
    return band;
}

// Each band deflated on its own by `deflate(index)`, in parallel, and joined into one zlib stream
// that is handed on in order as it is made. Each band counts in `progress` as it is done.
template <typename BandDeflate>
void banded_stream(const std::vector<PngBand>& bands, BandDeflate deflate, const PieceSink& sink,
                   WriteProgressCounter& progress) {
    const size_t count = bands.size();
    InOrder in_order(count + 2, sink);
    in_order.put(0, {ZLIB_HEADER.begin(), ZLIB_HEADER.end()});
    std::vector<uint32_t> adlers(count);
    run_tasks_in_parallel(count, usable_core_count(), [&](size_t i) {
        DeflatedBand band = deflate(i);
        adlers[i] = band.adler;
        if (i + 1 < count) make_deflate_stream_continue(band.raw, bands[i].size);
        in_order.put(i + 1, std::move(band.raw));
        progress.add();
    });
    uint32_t adler = 1;
    for (size_t i = 0; i < count; ++i) adler = adler32_of_joined(adler, adlers[i], bands[i].size);
    const std::array<uint8_t, 4> trailer = big_endian(adler);
    in_order.put(count + 1, {trailer.begin(), trailer.end()});
}

// Every band of `rows` by `deflate_raw`.
template <typename RawDeflate>
void banded_stream(const FilteredRows& rows, RawDeflate deflate_raw, const PieceSink& sink,
                   WriteProgressCounter& progress) {
    banded_stream(rows.bands(), [&](size_t i) { return deflate_band(rows, i, deflate_raw); }, sink, progress);
}

template <typename RawDeflate>
StreamPieces banded_stream(const FilteredRows& rows, RawDeflate deflate_raw, WriteProgressCounter& progress) {
    StreamPieces pieces;
    banded_stream(
        rows, deflate_raw, [&pieces](std::vector<uint8_t> piece) { pieces.push_back(std::move(piece)); }, progress);
    return pieces;
}

void hand_on(StreamPieces pieces, const PieceSink& sink) {
    for (std::vector<uint8_t>& piece : pieces) sink(std::move(piece));
}

// Holds pieces back until they add up to `enough` bytes, then hands them and every later one on: a
// stream that stays smaller may still lose to another way of compressing.
class HoldBack {
public:
    HoldBack(size_t enough, const PieceSink& sink) : enough_(enough), sink_(sink) {}

    void operator()(std::vector<uint8_t> piece) {
        if (!passing_) {
            held_size_ += piece.size();
            held_.push_back(std::move(piece));
            if (held_size_ < enough_) return;
            passing_ = true;
            hand_on(std::exchange(held_, {}), sink_);
            return;
        }
        sink_(std::move(piece));
    }

    [[nodiscard]] bool passing() const { return passing_; }
    [[nodiscard]] StreamPieces take_held() { return std::move(held_); }

private:
    const size_t enough_;
    const PieceSink& sink_;
    StreamPieces held_;
    size_t held_size_ = 0;
    bool passing_ = false;
};

// zlib at level 9 with libpng's own settings for filtered image data.
StreamPieces zlib_stream(const FilteredRows& rows, WriteProgressCounter& progress) {
    ZlibCompressor compressor(MAX_WBITS, Z_FILTERED, rows.size());
    const size_t count = rows.bands().size();
    for (size_t i = 0; i < count; ++i) {
        rows.with_band(i, [&](std::span<const uint8_t> data) { compressor.add(data, i + 1 == count); });
        progress.add();
    }
    return {compressor.stream()};
}

// The ways a large image's band may be deflated for the smallest file, roughly cheapest first.
enum class BandWay : uint8_t {
    runs,          // zlib's run-length matching on the band's own rows
    cheap,         // libdeflate's CHEAP_LEVEL on them
    near_optimal,  // libdeflate's near-optimal parser on them
    libpng_zlib,   // libpng's rows and zlib 9, as libpng writes them: the reference itself
};

// Raw deflate of a band's rows, or a slice of them, `way`'s way.
std::vector<uint8_t> deflate_raw_by(BandWay way, std::span<const uint8_t> data) {
    switch (way) {
        case BandWay::runs: return run_length_raw(data);
        case BandWay::cheap: return libdeflate_raw(data, CHEAP_LEVEL);
        case BandWay::near_optimal: return near_optimal_raw(data);
        case BandWay::libpng_zlib: return libpng_zlib_raw(data);
    }
    throw std::logic_error("unknown band way");
}

// What a band's probe, a slice from its middle, comes to each way.
class BandProbe {
public:
    explicit BandProbe(const PngBand& band)
        : band_size_(band.size),
          probe_size_(std::min(PROBE_BYTES, band.size)),
          offset_(band.offset + (band.size - probe_size_) / 2) {}

    // Compresses the probe `ways`' ways, each on the rows it takes.
    void measure(std::span<const BandWay> ways, const FilteredRows& rows, const FilteredRows& libpng_rows) {
        for (const bool libpng : {false, true}) {
            const auto taken_here = [&](BandWay way) { return (way == BandWay::libpng_zlib) == libpng; };
            if (std::none_of(ways.begin(), ways.end(), taken_here)) continue;
            (libpng ? libpng_rows : rows).with_bytes(offset_, probe_size_, [&](std::span<const uint8_t> slice) {
                for (const BandWay way : ways) {
                    if (taken_here(way)) sizes_[index(way)] = deflate_raw_by(way, slice).size();
                }
            });
        }
    }

    // The band's size `way` as the probe foretells it, with what the probe flatters of that way.
    [[nodiscard]] uint64_t estimate(BandWay way) const {
        const size_t size = sizes_[index(way)];
        const ProbeFlattery& flattery = PROBE_FLATTERY[index(way)];
        return uint64_t{size + size / flattery.share + flattery.bytes} * band_size_ / probe_size_;
    }

private:
    static size_t index(BandWay way) { return static_cast<size_t>(way); }

    size_t band_size_;
    size_t probe_size_;
    size_t offset_;
    std::array<size_t, 4> sizes_{};
};

// Every band starts on the cheaper of runs and CHEAP_LEVEL. While the probes add up to more than
// the reference less its margin, bands move to the near-optimal parser, those where it saves the
// most first; then, where it codes smaller still, to the reference's own way (content of long
// repeats, where zlib's chains find what the parser's window misses). The parser's probes are only
// made when the cheap ways fall short. The ways depend on the image alone.
std::vector<BandWay> cheapest_ways(const FilteredRows& rows, const FilteredRows& libpng_rows) {
    const std::vector<PngBand>& bands = rows.bands();
    std::vector<BandProbe> probes(bands.begin(), bands.end());
    const auto measure_all = [&](std::span<const BandWay> ways) {
        run_tasks_in_parallel(bands.size(), usable_core_count(),
                              [&](size_t i) { probes[i].measure(ways, rows, libpng_rows); });
    };
    constexpr std::array FIRST_WAYS = {BandWay::runs, BandWay::cheap, BandWay::libpng_zlib};
    measure_all(FIRST_WAYS);
    std::vector<BandWay> ways;
    uint64_t estimate = 0;
    uint64_t reference = 0;
    for (const BandProbe& probe : probes) {
        const BandWay way = probe.estimate(BandWay::runs) <= probe.estimate(BandWay::cheap) ? BandWay::runs
                                                                                            : BandWay::cheap;
        ways.push_back(way);
        estimate += probe.estimate(way);
        reference += probe.estimate(BandWay::libpng_zlib);
    }
    const uint64_t target = reference - reference / PROBE_MARGIN_SHARE;
    if (estimate <= target) return ways;
    constexpr std::array PARSER_WAY = {BandWay::near_optimal};
    measure_all(PARSER_WAY);
    for (const BandWay dearer : {BandWay::near_optimal, BandWay::libpng_zlib}) {
        std::vector<std::pair<uint64_t, size_t>> savings;  // saving, band
        for (size_t i = 0; i < bands.size(); ++i) {
            const uint64_t now = probes[i].estimate(ways[i]);
            const uint64_t then = probes[i].estimate(dearer);
            if (then < now) savings.emplace_back(now - then, i);
        }
        // The largest saving first; among equal ones, the earlier band.
        std::sort(savings.begin(), savings.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        for (const auto& [saving, i] : savings) {
            if (estimate <= target) return ways;
            ways[i] = dearer;
            estimate -= saving;
        }
    }
    return ways;
}

DeflatedBand deflate_band_by(BandWay way, const FilteredRows& rows, const FilteredRows& libpng_rows, size_t index) {
    return deflate_band(way == BandWay::libpng_zlib ? libpng_rows : rows, index,
                        [way](std::span<const uint8_t> band) { return deflate_raw_by(way, band); });
}

size_t total_size(const StreamPieces& pieces) {
    size_t total = 0;
    for (const std::vector<uint8_t>& piece : pieces) total += piece.size();
    return total;
}

bool looks_nearly_flat(const FilteredRows& rows) {
    const size_t slices = std::max<size_t>(1, rows.size() / SAMPLE_SLICE_BYTES / SAMPLE_SHARE);
    const size_t stride = rows.size() / slices;
    const Compressor compressor(libdeflate_alloc_compressor(1));
    if (!compressor) throw std::bad_alloc();
    ByteBuffer scratch(libdeflate_deflate_compress_bound(compressor.get(), SAMPLE_SLICE_BYTES));
    size_t sampled = 0;
    size_t compressed = 0;
    for (size_t i = 0; i < slices; ++i) {
        rows.with_bytes(i * stride, std::min(SAMPLE_SLICE_BYTES, rows.size() - i * stride),
                        [&](std::span<const uint8_t> slice) {
                            const size_t out = libdeflate_deflate_compress(compressor.get(), slice.data(), slice.size(),
                                                                           scratch.data(), scratch.size);
                            sampled += slice.size();
                            compressed += out == 0 ? slice.size() : out;
                        });
    }
    return compressed * FLAT_RATIO < sampled;
}

StreamPieces small_image_stream(const RgbaImage& image, WriteProgressCounter& progress) {
    const FilteredRows rows(image, RowFilterRule::smallest_sum, true);
    if (looks_nearly_flat(rows)) return zlib_stream(rows, progress);
    StreamPieces stream = banded_stream(rows, near_optimal_raw, progress);
    if (rows.size() <= CHEAP_FOR_ZLIB_BYTES || total_size(stream) * FLAT_RATIO < rows.size()) {
        StreamPieces zlib = zlib_stream(rows, progress);
        if (total_size(zlib) < total_size(stream)) return zlib;
    }
    return stream;
}

void large_image_stream(const RgbaImage& image, const PieceSink& sink, WriteProgressCounter& progress) {
    const FilteredRows rows(image, RowFilterRule::least_entropy, false);
    StreamPieces stream;
    if (!looks_nearly_flat(rows)) {
        // A stream of at least 1/FLAT_RATIO of the rows is kept and may go on as it is made.
        HoldBack held((rows.size() + FLAT_RATIO - 1) / FLAT_RATIO, sink);
        const FilteredRows libpng_rows(image, RowFilterRule::smallest_sum, false);
        const std::vector<BandWay> ways = cheapest_ways(rows, libpng_rows);
        banded_stream(
            rows.bands(), [&](size_t i) { return deflate_band_by(ways[i], rows, libpng_rows, i); },
            [&held](std::vector<uint8_t> piece) { held(std::move(piece)); }, progress);
        if (held.passing()) return;
        stream = held.take_held();
    }
    // Nearly flat after all: libpng's rows, in place of the others, and zlib as libpng uses it.
    StreamPieces zlib = zlib_stream(FilteredRows(image, RowFilterRule::smallest_sum, false), progress);
    hand_on(stream.empty() || total_size(zlib) < total_size(stream) ? std::move(zlib) : std::move(stream), sink);
}

void fast_stream(const RgbaImage& image, const PieceSink& sink, WriteProgressCounter& progress) {
    const FilteredRows rows(image, RowFilterRule::least_entropy, false);
    banded_stream(
        rows, [](std::span<const uint8_t> band) { return parsed_or_run_length_raw(band, FAST_LEVEL); }, sink,
        progress);
}

void smallest_stream(const RgbaImage& image, const PieceSink& sink, WriteProgressCounter& progress) {
    if (filtered_row_bytes(image) * image.height() <= SMALL_IMAGE_BYTES) {
        hand_on(small_image_stream(image, progress), sink);
    } else {
        large_image_stream(image, sink, progress);
    }
}

void append_u32(std::vector<uint8_t>& out, uint32_t value) {
    const std::array<uint8_t, 4> bytes = big_endian(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Hands whole chunks to the sink: length, type, data, then the CRC of type and data.
class ChunkWriter {
public:
    explicit ChunkWriter(const ByteSink& sink) : sink_(sink) {}

    void chunk(const char (&type)[5], std::span<const uint8_t> data) {
        begin(type, data.size());
        add(data);
        end();
    }

    // Image data, in as many chunks as the length limit asks for.
    void idat(std::span<const uint8_t> data) {
        while (!data.empty()) {
            const size_t take = std::min(MAX_IDAT_BYTES, data.size());
            chunk("IDAT", data.first(take));
            data = data.subspan(take);
        }
    }

private:
    void begin(const char* type, size_t length) {
        put(big_endian(static_cast<uint32_t>(length)));
        const std::span<const uint8_t> type_bytes(reinterpret_cast<const uint8_t*>(type), 4);
        sink_(type_bytes);
        crc_ = libdeflate_crc32(0, type_bytes.data(), type_bytes.size());
    }
    void add(std::span<const uint8_t> data) {
        if (data.empty()) return;
        sink_(data);
        crc_ = libdeflate_crc32(crc_, data.data(), data.size());
    }
    void end() { put(big_endian(crc_)); }
    void put(const std::array<uint8_t, 4>& bytes) { sink_(bytes); }

    const ByteSink& sink_;
    uint32_t crc_ = 0;
};

std::vector<uint8_t> header_data(const RgbaImage& image) {
    std::vector<uint8_t> data;
    append_u32(data, image.width());
    append_u32(data, image.height());
    // 8 bits per sample, truecolour with alpha, deflate, adaptive filtering, no interlace.
    data.insert(data.end(), {8, 6, 0, 0, 0});
    return data;
}

// Profile name, terminator, compression method 0 (deflate), then the profile as a zlib stream.
std::vector<uint8_t> icc_profile_data(std::span<const uint8_t> profile) {
    constexpr std::string_view NAME = "ICC profile";
    std::vector<uint8_t> data(NAME.begin(), NAME.end());
    data.insert(data.end(), {0, 0});
    const Compressor compressor(libdeflate_alloc_compressor(NEAR_OPTIMAL_LEVEL));
    if (!compressor) throw std::bad_alloc();
    const size_t header = data.size();
    data.resize(header + libdeflate_zlib_compress_bound(compressor.get(), profile.size()));
    const size_t size = libdeflate_zlib_compress(compressor.get(), profile.data(), profile.size(),
                                                 data.data() + header, data.size() - header);
    if (size == 0) throw std::runtime_error("PNG 数据无法压缩");
    data.resize(header + size);
    return data;
}

// Pixels per unit as pHYs states them: per metre, or per unknown unit for an aspect ratio alone.
// Nothing when a value would not fit the chunk's 31 bits.
std::optional<std::vector<uint8_t>> physical_size_data(const Resolution& resolution) {
    constexpr double METRES_PER_INCH = 0.0254;
    double scale = 1;
    if (resolution.unit == ResolutionUnit::inch) scale = 1 / METRES_PER_INCH;
    if (resolution.unit == ResolutionUnit::centimetre) scale = 100;
    const double x = std::round(resolution.x * scale);
    const double y = std::round(resolution.y * scale);
    constexpr double LARGEST = 0x7FFFFFFF;
    if (!(x >= 1 && x <= LARGEST && y >= 1 && y <= LARGEST)) return std::nullopt;
    std::vector<uint8_t> data;
    append_u32(data, static_cast<uint32_t>(x));
    append_u32(data, static_cast<uint32_t>(y));
    data.push_back(resolution.unit == ResolutionUnit::unknown ? 0 : 1);
    return data;
}

}  // namespace

std::vector<PngBand> png_bands(const RgbaImage& image) {
    if (image.height() == 0) return {};
    const size_t row_size = filtered_row_bytes(image);
    const uint32_t rows_per_band =
        static_cast<uint32_t>(std::clamp<size_t>(BAND_TARGET_BYTES / row_size, 1, image.height()));
    std::vector<PngBand> bands;
    for (uint32_t first = 0; first < image.height(); first += rows_per_band) {
        const uint32_t rows = std::min(rows_per_band, image.height() - first);
        bands.push_back({first * row_size, rows * row_size});
    }
    return bands;
}

void encode_png(const RgbaImage& image, const ImageMetadata& metadata, Compression compression, const ByteSink& sink,
                const WriteProgress& progress) {
    if (image.empty()) throw std::runtime_error("PNG 图像的宽度和高度不能为零");
    if (image.width() > MAX_PNG_SIDE || image.height() > MAX_PNG_SIDE) {
        throw std::runtime_error("图像尺寸超出 PNG 的上限");
    }
    ChunkWriter writer(sink);
    // The chunks before the image data go with its first piece, so that nothing reaches the sink
    // before the compression has got under way.
    const auto write_head = [&] {
        sink(PNG_SIGNATURE);
        writer.chunk("IHDR", header_data(image));
        // First after the header, where a reader looking for it finds it at once.
        writer.chunk("tEXt", png_software_text());
        // Both before the image data, the profile first, as the format orders them.
        if (!metadata.icc_profile.empty()) writer.chunk("iCCP", icc_profile_data(metadata.icc_profile));
        if (metadata.resolution) {
            if (const std::optional<std::vector<uint8_t>> data = physical_size_data(*metadata.resolution)) {
                writer.chunk("pHYs", *data);
            }
        }
    };
    // Pieces are gathered into chunks of at least MIN_IDAT_BYTES: the zlib header and trailer and a
    // flat band's few bytes would otherwise each cost a chunk's twelve.
    std::vector<uint8_t> gathered;
    bool head_written = false;
    const auto write_gathered = [&] {
        if (!head_written) write_head();
        head_written = true;
        writer.idat(gathered);
        gathered.clear();
    };
    const PieceSink pieces = [&](std::vector<uint8_t> piece) {
        if (gathered.empty() && piece.size() >= MIN_IDAT_BYTES) {
            gathered = std::move(piece);
        } else {
            gathered.insert(gathered.end(), piece.begin(), piece.end());
        }
        if (gathered.size() >= MIN_IDAT_BYTES) write_gathered();
    };
    WriteProgressCounter bands_done(progress, png_bands(image).size());
    if (compression == Compression::fast) {
        fast_stream(image, pieces, bands_done);
    } else {
        smallest_stream(image, pieces, bands_done);
    }
    write_gathered();
    writer.chunk("IEND", {});
}

std::vector<uint8_t> encode_png(const RgbaImage& image, const ImageMetadata& metadata, Compression compression) {
    std::vector<uint8_t> file;
    encode_png(image, metadata, compression,
               [&file](std::span<const uint8_t> bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); });
    return file;
}

std::vector<uint8_t> encode_png(const RgbaImage& image) { return encode_png(image, {}); }

}  // namespace vitrell
