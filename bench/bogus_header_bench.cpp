// What a file costs whose header claims far more than its data holds: a PNG of about 70 bytes that
// states 30000x30000 pixels. Reading it must cost what its data is worth, not what its header says;
// the time per read shows which (the peak memory is measured around vitrell-cli, not here).

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "engine/codecs/image_readers.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace vitrell;

constexpr uint32_t CLAIMED_SIDE = 30000;

void BM_ReadPngClaimingFarMoreThanItsData(benchmark::State& state) {
    const std::string file = testing::with_png_size(testing::make_png(testing::pattern_rgba(2, 2)), CLAIMED_SIDE,
                                                    CLAIMED_SIDE);
    for (auto _ : state) {
        try {
            DecodedImage decoded = read_png(testing::as_bytes(file));
            benchmark::DoNotOptimize(decoded.rgba.data());
        } catch (const std::runtime_error& refused) {
            benchmark::DoNotOptimize(refused.what());
        }
    }
    state.counters["file bytes"] = static_cast<double>(file.size());
}

BENCHMARK(BM_ReadPngClaimingFarMoreThanItsData)->Unit(benchmark::kMillisecond);

}  // namespace
