#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz/ and fuzzes one of them.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer flags...]
# TARGET is a file stem in fuzz/ without "_fuzz" (open_image, read_bmp, app_config, ...). New inputs go
# to build-fuzz/corpus/TARGET; fuzz/corpus/TARGET (the seeds and kept regressions) is only read.
# Crashing inputs land in build-fuzz/artifacts/TARGET/: copy each into fuzz/corpus/TARGET once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 2 ]]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
if [[ ! -f fuzz/${target}_fuzz.cpp ]]; then
  echo "no fuzz target named ${target} (see fuzz/*_fuzz.cpp)" >&2
  exit 2
fi

scripts/install-deps.sh --with-fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVITRELL_FUZZ=ON -DVITRELL_SANITIZE=ON -DVITRELL_BUILD_TESTS=OFF -DVITRELL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"${VITRELL_BUILD_JOBS:-2}" --target "fuzz_${target}"

work_corpus=build-fuzz/corpus/${target}
artifacts=build-fuzz/artifacts/${target}
mkdir -p "${work_corpus}" "${artifacts}"
exec "build-fuzz/fuzz/fuzz_${target}" "${work_corpus}" "fuzz/corpus/${target}" \
  -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="${artifacts}/" "$@"
