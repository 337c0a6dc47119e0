// What one call that spreads a job over the cores costs on its own: the share of a small image's
// encoding that goes to handing tasks to other threads rather than to the tasks.

#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/parallel_tasks.hpp"

namespace {

void BM_RunEmptyTasks(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::atomic<size_t> done{0};
    for (auto _ : state) vitrell::run_tasks_in_parallel(count, vitrell::usable_core_count(), [&](size_t) { ++done; });
    benchmark::DoNotOptimize(done.load());
}
BENCHMARK(BM_RunEmptyTasks)->Arg(2)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
