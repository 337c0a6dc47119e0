#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; window tests on a real Tk under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure -j"$(nproc)"
