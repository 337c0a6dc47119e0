#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; window tests on a real Tk under Xvfb.
# Then builds what needs memory checking (platform, engine, batch, settings, text, the Tcl layer and every fuzz
# corpus) with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs it again.
# Last, the Windows build: its suites under Wine, a command-line run compared with this build's
# results, and its installer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Most tests wait on Tk, on child programs or on the disk rather than on a core, so twice as many
# run at once as there are cores.
test_jobs=$(($(nproc) * 2))
scripts/install-deps.sh
# The test trees build the test suites but no benchmark programs, and any warning fails the build,
# as does a type defined twice differently (found when the programs are linked as a whole).
scripts/build.sh -DVITRELL_BUILD_TESTS=ON -DVITRELL_BUILD_BENCH=OFF -DVITRELL_WARNINGS_AS_ERRORS=ON -DVITRELL_CHECK_ODR=ON
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure -j"${test_jobs}"

# No optimisation and line tables only: with the sanitizers, optimising costs three times the
# compile time of the plain build, and line tables are all a report needs to name every frame.
asan_generator=()
[[ -f build-asan/CMakeCache.txt ]] || ! command -v ninja >/dev/null || asan_generator=(-G Ninja)
cmake -S . -B build-asan "${asan_generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DVITRELL_SANITIZE=ON -DVITRELL_FUZZ=ON -DVITRELL_BUILD_TESTS=ON -DVITRELL_BUILD_BENCH=OFF -DVITRELL_WARNINGS_AS_ERRORS=ON
# The window's layout tests ran above; under the sanitizers they would only repeat Tk's work.
memory_checked=(platform engine batch settings tcl text fuzz)
cmake --build build-asan -j"$(nproc)" --target platform_tests engine_tests batch_tests settings_tests tcl_tests text_tests fuzz_targets
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
labels=$(IFS='|'; echo "${memory_checked[*]}")
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build-asan --output-on-failure -j"${test_jobs}" -L "^(${labels})\$"

scripts/build-windows.sh -DVITRELL_BUILD_TESTS=ON
scripts/windows/run-tests.sh
