#!/usr/bin/env bash
# Cross-builds the libraries the Windows build needs from Debian's own source packages into a
# prefix outside the checkout, and prints that prefix's path as its last line.
#
# The prefix is named after the source versions and after this script and the toolchain file, so
# a second run with the same inputs reuses it at once; a new package version builds a new prefix.
# Root of the cache: $VITRELL_CACHE_DIR, by default /var/cache/vitrell.
#
# Tcl and Tk are shared libraries (tcl86.dll, tk86.dll, with Tcl's zlib1.dll), as Tk's library
# folders expect; the codecs and GoogleTest are static.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
toolchain=$repo/cmake/mingw-w64-posix.cmake
triple=x86_64-w64-mingw32
jobs=$(nproc)

# Debian source package -> what is built from it.
source_packages=(tcl8.6 tk8.6 libjpeg-turbo libpng1.6 libdeflate libwebp tiff googletest)

log() { printf '[windows-deps] %s\n' "$*" >&2; }

ensure_deb_src() {
  if apt-cache showsrc tcl8.6 2>/dev/null | grep -q '^Version:'; then return; fi
  log "adding the deb-src entries for bookworm"
  cat >/etc/apt/sources.list.d/vitrell-deb-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -qq
}

# Every version of a source package that apt knows, newest first.
source_versions() {
  apt-cache showsrc --only-source "$1" | awk '/^Version:/ { print $2 }' | sort -Vru
}

# Downloads and unpacks the newest version of a source package whose files the mirror serves
# (a security update's files are sometimes not served yet; the version before it then serves).
# Prints the unpacked folder.
fetch_source() {
  local package=$1 patches=$2 version
  for version in $(source_versions "$package"); do
    local folder="$PWD/$package-src"
    rm -rf "$folder"
    if apt-get source -qq --download-only "$package=$version" >/dev/null 2>&1; then
      local dsc
      dsc=$(ls "${package}_${version#*:}.dsc")
      if [[ $patches == skip ]]; then
        dpkg-source -q --skip-patches -x "$dsc" "$folder" >/dev/null
      else
        dpkg-source -q -x "$dsc" "$folder" >/dev/null
      fi
      echo "$package=$version" >>"$stage/VERSIONS"
      echo "$folder"
      return
    fi
    log "$package $version: files not served, trying the version before"
  done
  log "$package: no version could be fetched"
  return 1
}

cmake_build() {
  local source=$1; shift
  cmake -S "$source" -B "$source/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVITRELL_WINDOWS_PREFIX="$stage" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$source/build-win" -j"$jobs" >/dev/null
  cmake --install "$source/build-win" >/dev/null
}

# Tcl's and Tk's own autoconf builds for Windows; Debian's patches concern their unix builds only.
build_tcl_tk() {
  local tcl tk
  tcl=$(fetch_source tcl8.6 skip)
  tk=$(fetch_source tk8.6 skip)
  local tools=(CC=$triple-gcc-posix RC=$triple-windres AR=$triple-ar RANLIB=$triple-ranlib)
  log "Tcl"
  (cd "$tcl/win" && env "${tools[@]}" ./configure -q --host=$triple --prefix="$stage" \
    --enable-64bit --enable-threads --enable-shared >/dev/null &&
    make -s -j"$jobs" >/dev/null 2>&1 && make -s install >/dev/null 2>&1)
  cp "$tcl/compat/zlib/win64/zlib1.dll" "$stage/bin/"
  log "Tk"
  (cd "$tk/win" && env "${tools[@]}" ./configure -q --host=$triple --prefix="$stage" \
    --enable-64bit --enable-threads --enable-shared --with-tcl="$tcl/win" >/dev/null &&
    make -s -j"$jobs" >/dev/null 2>&1 && make -s install >/dev/null 2>&1)
  mkdir -p "$stage/licenses/tcl" "$stage/licenses/tk"
  cp "$tcl/license.terms" "$stage/licenses/tcl/"
  cp "$tk/license.terms" "$stage/licenses/tk/"
}

build_codecs() {
  local zlib=(-DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include)
  local source

  log "libdeflate"
  source=$(fetch_source libdeflate apply)
  # 1.14 has a Makefile only; its static library's MinGW name is libdeflatestatic.lib.
  make -s -C "$source" -j"$jobs" CC=$triple-gcc-posix AR=$triple-ar libdeflatestatic.lib >/dev/null
  install -D -m644 "$source/libdeflatestatic.lib" "$stage/lib/libdeflate.a"
  install -D -m644 "$source/libdeflate.h" "$stage/include/libdeflate.h"
  local deflate_version
  deflate_version=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' "$source/libdeflate.h")
  mkdir -p "$stage/lib/pkgconfig"
  cat >"$stage/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$stage
Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: $deflate_version
Libs: -L\${prefix}/lib -ldeflate
Cflags: -I\${prefix}/include
EOF
  install -D -m644 "$source/COPYING" "$stage/licenses/libdeflate/COPYING"

  log "libjpeg-turbo"
  source=$(fetch_source libjpeg-turbo apply)
  cmake_build "$source" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF
  install -D -m644 "$source/LICENSE.md" "$stage/licenses/libjpeg-turbo/LICENSE.md"
  install -D -m644 "$source/README.ijg" "$stage/licenses/libjpeg-turbo/README.ijg"

  log "libpng"
  source=$(fetch_source libpng1.6 apply)
  cmake_build "$source" "${zlib[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  install -D -m644 "$source/LICENSE" "$stage/licenses/libpng/LICENSE"

  log "libwebp"
  source=$(fetch_source libwebp apply)
  cmake_build "$source" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
    -DWEBP_BUILD_LIBWEBPMUX=ON
  install -D -m644 "$source/COPYING" "$stage/licenses/libwebp/COPYING"

  log "libtiff"
  source=$(fetch_source tiff apply)
  cmake_build "$source" "${zlib[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
    -Dtiff-docs=OFF -Dcxx=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF \
    -Djpeg=ON -Dzlib=ON -Dlibdeflate=ON \
    -DDeflate_INCLUDE_DIR="$stage/include" -DDeflate_LIBRARY_RELEASE="$stage/lib/libdeflate.a"
  install -D -m644 "$source/LICENSE.md" "$stage/licenses/libtiff/LICENSE.md"

  log "GoogleTest"
  source=$(fetch_source googletest apply)
  cmake_build "$source" -Dgtest_force_shared_crt=ON
}

# nlohmann-json is header-only: the host package's headers and CMake package serve as they are.
copy_json_headers() {
  cp -r /usr/include/nlohmann "$stage/include/"
  mkdir -p "$stage/share/cmake"
  cp -r /usr/share/cmake/nlohmann_json "$stage/share/cmake/"
  install -D -m644 /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licenses/nlohmann-json/copyright"
  echo "nlohmann-json3=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)" >>"$stage/VERSIONS"
}

# What the project's configure step needs that CMake's own modules cannot find when cross compiling.
write_initial_cache() {
  cat >"$stage/vitrell-windows-deps.cmake" <<EOF
set(VITRELL_WINDOWS_PREFIX "$prefix" CACHE PATH "")
set(TCL_INCLUDE_PATH "$prefix/include" CACHE PATH "")
set(TK_INCLUDE_PATH "$prefix/include" CACHE PATH "")
set(TCL_LIBRARY "$prefix/lib/libtcl86.dll.a" CACHE FILEPATH "")
set(TK_LIBRARY "$prefix/lib/libtk86.dll.a" CACHE FILEPATH "")
set(TCL_TCLSH "$(command -v tclsh8.6)" CACHE FILEPATH "")
set(TK_WISH "$(command -v wish8.6 || echo wish)" CACHE FILEPATH "")
set(ZLIB_LIBRARY "/usr/$triple/lib/libz.a" CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR "/usr/$triple/include" CACHE PATH "")
EOF
}

ensure_deb_src
cache_root=${VITRELL_CACHE_DIR:-/var/cache/vitrell}
key_inputs=$(
  for package in "${source_packages[@]}"; do echo "$package=$(source_versions "$package" | head -n1)"; done
  dpkg-query -W -f='${Version}\n' nlohmann-json3-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  cat "$0" "$toolchain"
)
key=$(sha256sum <<<"$key_inputs" | cut -c1-16)
prefix=$cache_root/windows-deps-$key

if [[ -f $prefix/vitrell-windows-deps.cmake ]]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi

# Built under a temporary name and renamed at the end, so an interrupted build is never reused.
mkdir -p "$cache_root"
stage=$(mktemp -d "$prefix.partial.XXXXXX")
work=$(mktemp -d "$cache_root/sources.XXXXXX")
trap 'rm -rf "$work" "$stage"' EXIT
cd "$work"
log "building into $prefix (sources in $work)"
start=$SECONDS
build_tcl_tk
build_codecs
copy_json_headers
write_initial_cache
# Paths baked into .pc files and CMake packages name the final prefix.
grep -rlIF "$stage" "$stage" | xargs -r sed -i "s#$stage#$prefix#g"
mv "$stage" "$prefix"
log "done in $((SECONDS - start)) s"
echo "$prefix"
