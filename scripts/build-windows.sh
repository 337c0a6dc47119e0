#!/usr/bin/env bash
# Cross-builds Vitrell for 64-bit Windows and packs it: dist/vitrell-<version>-win64.zip (a portable
# folder) and dist/vitrell-<version>-win64-setup.exe (a per-user installer).
# Usage, as root on Debian 12: scripts/build-windows.sh [extra CMake options]
#
# Installs the cross toolchain, NSIS and Wine from Debian's packages when missing, cross-builds the
# libraries from Debian's source packages into a cached prefix (scripts/windows/build-deps.sh), then
# the project into build-win/. scripts/test.sh adds the test suites (-DVITRELL_BUILD_TESTS=ON) and
# runs them under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows/install-toolchain.sh
prefix=$(scripts/windows/build-deps.sh | tail -n1)

# -O2 as in the Linux build: GCC 12's -O3 also warns falsely (-Wrestrict) about string joins.
cmake -S . -B build-win -G Ninja -C "$prefix/vitrell-windows-deps.cmake" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-posix.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DVITRELL_BUILD_BENCH=OFF "$@"
cmake --build build-win

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-win/CMakeCache.txt)
name=vitrell-$version-win64
stage=build-win/package/$name
rm -rf build-win/package
cmake --install build-win --prefix "$stage" --strip >/dev/null

mkdir -p dist
rm -f "dist/$name.zip" "dist/$name-setup.exe"
(cd build-win/package && zip -qr -9 "../../dist/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage" -DICON="$PWD/packaging/windows/vitrell.ico" \
  -DOUTFILE="$PWD/dist/$name-setup.exe" packaging/windows/installer.nsi
ls -l "dist/$name.zip" "dist/$name-setup.exe"
