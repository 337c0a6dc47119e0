#!/usr/bin/env bash
# Installs what is missing, builds the two programs and nothing else (not even test suites that
# build/ was configured with), and starts the window program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --target vitrell --target vitrell-cli
exec build/src/vitrell
