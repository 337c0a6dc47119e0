// png-level-experiment: measures, per image of a folder, what the PNG writer's choices would cost
// and save. Each image goes through the automatic mode as in vitrell-cli; then it is written by the
// libpng + zlib 9 reference and by the encoder at both compressions, and its rows are filtered by
// both row rules in the encoder's own bands. Each band, and a probe of a few sizes from its middle,
// is deflated one at a time by zlib 9 on libpng's rows (the reference) and by several compressors
// on the least-entropy rows. Every size and CPU time is printed, so that any per-band choice, and
// what judging it by a probe costs, can be worked out from the table.
// Usage: png-level-experiment FILE...   (tab-separated lines on standard output)

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "baseline_png_encoder.hpp"
#include "engine/codecs/png_encoder.hpp"
#include "engine/codecs/png_row_filter.hpp"
#include "engine/options.hpp"
#include "engine/processor.hpp"

namespace {

using namespace vitrell;

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double process_cpu() { return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID); }
double thread_cpu() { return cpu_seconds(CLOCK_THREAD_CPUTIME_ID); }

struct Measured {
    size_t bytes = 0;
    double cpu = 0;
};

Measured libdeflate_size(const uint8_t* data, size_t size, int level) {
    const double start = thread_cpu();
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, size));
    const size_t n = libdeflate_deflate_compress(c, data, size, out.data(), out.size());
    libdeflate_free_compressor(c);
    return {n, thread_cpu() - start};
}

Measured zlib_size(const uint8_t* data, size_t size, int level, int strategy) {
    const double start = thread_cpu();
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    const size_t n = out.size() - z.avail_out;
    deflateEnd(&z);
    return {n, thread_cpu() - start};
}

// Order-0 entropy of the band's bytes, in bytes: what Huffman coding alone could reach.
double entropy_bytes(const uint8_t* data, size_t size) {
    std::array<uint64_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    double bits = 0;
    for (const uint64_t c : counts) {
        if (c > 0) bits -= static_cast<double>(c) * std::log2(static_cast<double>(c) / static_cast<double>(size));
    }
    return bits / 8;
}

constexpr std::array<int, 5> LEVELS = {6, 7, 8, 9, 10};
// Sizes of the probe a band may be judged by.
constexpr std::array<size_t, 3> PROBE_BYTES = {size_t{32} << 10, size_t{64} << 10, size_t{128} << 10};

}  // namespace

int main(int argc, char** argv) {
    const Processor processor;
    const ProcessOptions options;
    std::cout << "image\tkind\trule\tband\tin\tcompressor\tbytes\tcpu\n";
    for (int a = 1; a < argc; ++a) {
        const std::string name = std::filesystem::path(argv[a]).filename().string();
        double start = process_cpu();
        const RgbaImage image = processor.apply_mode(argv[a], options).rgba;
        const double load_cpu = process_cpu() - start;
        std::cout << name << "\tload\t-\t-\t" << image.byte_size() << "\t-\t0\t" << load_cpu << '\n';

        start = process_cpu();
        const size_t base = vitrell::bench::encode_png_baseline(image).size();
        std::cout << name << "\tfile\t-\t-\t-\tzlib9-libpng\t" << base << '\t' << process_cpu() - start << '\n';
        start = process_cpu();
        const size_t today = encode_png(image).size();
        std::cout << name << "\tfile\t-\t-\t-\tmain\t" << today << '\t' << process_cpu() - start << '\n';

        start = process_cpu();
        const size_t fast = encode_png(image, {}, Compression::fast).size();
        std::cout << name << "\tfile\t-\t-\t-\tfast\t" << fast << '\t' << process_cpu() - start << '\n';

        // Both row rules at once, so that a band's probe can set one against the other.
        const size_t filtered_size = filtered_row_bytes(image) * image.height();
        std::vector<uint8_t> by_sum(filtered_size);
        std::vector<uint8_t> by_entropy(filtered_size);
        for (const RowFilterRule rule : {RowFilterRule::smallest_sum, RowFilterRule::least_entropy}) {
            const bool sum = rule == RowFilterRule::smallest_sum;
            start = thread_cpu();
            filter_png_rows(image, 0, image.height(), (sum ? by_sum : by_entropy).data(), rule);
            std::cout << name << "\tfilter\t" << (sum ? "sum" : "entropy") << "\t-\t" << filtered_size
                      << "\t-\t0\t" << thread_cpu() - start << '\n';
        }
        const std::vector<PngBand> bands = png_bands(image);
        for (size_t band = 0; band < bands.size(); ++band) {
            // kind "band" measures the whole band; "probeN" the N KiB in the band's middle.
            auto measure = [&](const std::string& kind, size_t offset, size_t size) {
                auto line = [&](const char* rule, const std::string& compressor, Measured m) {
                    std::cout << name << '\t' << kind << '\t' << rule << '\t' << band << '\t' << size << '\t'
                              << compressor << '\t' << m.bytes << '\t' << m.cpu << '\n';
                };
                const uint8_t* sum = by_sum.data() + offset;
                const uint8_t* entropy = by_entropy.data() + offset;
                line("sum", "zlib9", zlib_size(sum, size, 9, Z_FILTERED));
                line("entropy", "entropy0", {static_cast<size_t>(entropy_bytes(entropy, size)), 0});
                for (const int level : LEVELS) {
                    line("entropy", "ld" + std::to_string(level), libdeflate_size(entropy, size, level));
                }
                line("entropy", "zrle", zlib_size(entropy, size, 9, Z_RLE));
            };
            measure("band", bands[band].offset, bands[band].size);
            for (const size_t probe : PROBE_BYTES) {
                if (probe >= bands[band].size) continue;
                measure("probe" + std::to_string(probe >> 10), bands[band].offset + (bands[band].size - probe) / 2,
                        probe);
            }
        }
    }
}
