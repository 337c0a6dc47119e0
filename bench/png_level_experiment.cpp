// png-level-experiment: measures, per image of a folder, what the PNG writer's choices would cost
// and save. Each image goes through the automatic mode as in vitrell-cli; then it is written by the
// libpng + zlib 9 reference and by today's encoder, and its rows are filtered by both row rules in
// the encoder's own bands, each band deflated one at a time by several compressors. Every band's
// size and CPU time is printed, so that any per-band choice can be worked out from the table.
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

constexpr std::array<int, 8> LEVELS = {1, 4, 5, 6, 7, 8, 9, 10};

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

        std::vector<uint8_t> filtered(filtered_row_bytes(image) * image.height());
        const std::vector<PngBand> bands = png_bands(image);
        for (const RowFilterRule rule : {RowFilterRule::smallest_sum, RowFilterRule::least_entropy}) {
            const char* rule_name = rule == RowFilterRule::smallest_sum ? "sum" : "entropy";
            start = thread_cpu();
            filter_png_rows(image, 0, image.height(), filtered.data(), rule);
            std::cout << name << "\tfilter\t" << rule_name << "\t-\t" << filtered.size() << "\t-\t0\t"
                      << thread_cpu() - start << '\n';
            for (size_t band = 0; band < bands.size(); ++band) {
                const uint8_t* data = filtered.data() + bands[band].offset;
                const size_t size = bands[band].size;
                auto line = [&](const std::string& compressor, Measured m) {
                    std::cout << name << "\tband\t" << rule_name << '\t' << band << '\t' << size << '\t' << compressor
                              << '\t' << m.bytes << '\t' << m.cpu << '\n';
                };
                line("entropy0", {static_cast<size_t>(entropy_bytes(data, size)), 0});
                for (const int level : LEVELS) {
                    if (rule == RowFilterRule::smallest_sum && level < 8) continue;
                    line("ld" + std::to_string(level), libdeflate_size(data, size, level));
                }
                line("zrle", zlib_size(data, size, 9, Z_RLE));
            }
        }
    }
}
