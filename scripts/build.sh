#!/usr/bin/env bash
# Configures and builds build/: the two programs, and the test suites and benchmark programs when the
# tree is configured with them (-DVITRELL_BUILD_TESTS=ON, -DVITRELL_BUILD_BENCH=ON; a tree keeps
# the options it was configured with). `--target NAME` builds only NAME and what it needs.
# Usage: scripts/build.sh [--target NAME]... [extra CMake options]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
options=()
while (($#)); do
  if [[ $1 == --target ]]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
# Ninja when present (install-deps installs it); a tree configured before keeps its generator.
generator=()
[[ -f build/CMakeCache.txt ]] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build build -j"$(nproc)" "${targets[@]}"
