#!/usr/bin/env bash
# Configures and builds into build/ (tests and benchmarks included unless options say otherwise).
# Usage: scripts/build.sh [extra CMake options]
set -euo pipefail
cd "$(dirname "$0")/.."
# Ninja when present (install-deps installs it); a tree configured before keeps its generator.
generator=()
[[ -f build/CMakeCache.txt ]] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"
