#!/usr/bin/env bash
# Sets up a Debian 12 machine for this repository: installs through apt-get
# the packages it lacks (as root, or through sudo for a normal user), then
# builds both tools and exports the sample league into
# build/default/sample-run/. Run it from anywhere as the user who will build;
# it asks for root only to install.
#
# The package lists below are the one place that says what the repository
# needs; .ci/run installs through this script too.
set -euo pipefail

# What the build, the sample run and every test of the test suite
# (`cmake --workflow --preset test`) need: python3 makes the benchmark inputs
# that some tests read, headless LibreOffice Calc takes the sample league
# through a spreadsheet and back.
# cpp-httplib and nlohmann-json serve the league editor (tarnwick-inspect
# edit); pkg-config finds the first.
BASE_PACKAGES=(cmake make g++ pkg-config libgtest-dev libcpp-httplib-dev nlohmann-json3-dev
               python3 libreoffice-calc-nogui libminizip-dev libexpat1-dev python3-openpyxl)
# What the other workflows and scripts need: clang with its sanitizer and
# libFuzzer runtime (test-clang, test-asan, fuzz/run.sh), Google Benchmark
# (bench/run.sh), the mingw-w64 cross-compiler, GoogleTest's sources and wine
# (the Windows build and its tests), groff for the zip's text form of the
# manual pages, dpkg-shlibdeps and file for the Debian package, and lintian
# and man for tools/check-packages.sh, and Chromium with its WebDriver and
# Selenium for the editor's browser tests.  The Windows build also takes
# cpp-httplib's single header from Debian's source package of the same
# release (below), since Debian ships it as a Linux library; libxlsxwriter
# and expat it builds from their Debian source packages with the mingw-w64
# compiler and the zlib of libz-mingw-w64-dev.
EXTRA_PACKAGES=(clang libclang-rt-14-dev libbenchmark-dev
                g++-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine wine64
                groff-base dpkg-dev file lintian man-db
                chromium chromium-driver python3-selenium)

PrintUsage() {
  cat <<'EOF'
usage: tools/setup-debian.sh [--all] [--install-only]

Installs what this Debian 12 machine lacks to build and test the tools, then
exports the sample league (cmake --workflow --preset sample).

  --all           also install what the other workflows need: clang and its
                  sanitizer runtime, Google Benchmark, the mingw-w64
                  cross-compiler and wine, the packaging tools and
                  lintian
  --install-only  install the packages and stop
  --help          show this text
EOF
}

all=0
install_only=0
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    --install-only) install_only=1 ;;
    --help) PrintUsage; exit 0 ;;
    *) echo "setup-debian.sh: unknown option '$arg'" >&2; PrintUsage >&2; exit 2 ;;
  esac
done

if [ -r /etc/os-release ]; then
  . /etc/os-release
  if [ "${ID:-}" != debian ] || [ "${VERSION_ID:-}" != 12 ]; then
    echo "setup-debian.sh: written for Debian 12, this is ${PRETTY_NAME:-unknown}; going on" >&2
  fi
fi

packages=("${BASE_PACKAGES[@]}")
if [ "$all" -eq 1 ]; then
  packages+=("${EXTRA_PACKAGES[@]}")
fi

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
  [ "${status:0:2}" = ii ] || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup-debian.sh: installing ${missing[*]} needs root: run this as root, or install sudo" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
else
  echo "All needed packages are installed."
fi

cd "$(dirname "$0")/.."

# The archive's source packages: a deb-src entry beside the deb one, unless
# apt already knows them.
AddSourcePackages() {
  if ! apt-get source --print-uris cpp-httplib 2>/dev/null | grep -q orig; then
    "${as_root[@]}" sh -c 'cat > /etc/apt/sources.list.d/tarnwick-deb-src.sources' <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  fi
}

# The Windows build's headers of the editor, in build/deps: cpp-httplib's
# single header from its Debian source package (with Debian's patches), and
# nlohmann/json.hpp alone in a folder of its own.
FetchWindowsHeaders() {
  local deps=build/deps
  if [ ! -f "$deps/cpp-httplib/httplib.h" ]; then
    AddSourcePackages
    local scratch
    scratch=$(mktemp -d)
    (cd "$scratch" && apt-get source cpp-httplib >/dev/null)
    mkdir -p "$deps/cpp-httplib"
    cp "$scratch"/cpp-httplib-*/httplib.h "$deps/cpp-httplib/httplib.h"
    cp "$scratch"/cpp-httplib-*/LICENSE "$deps/cpp-httplib/LICENSE"
    rm -rf "$scratch"
    echo "cpp-httplib's single header: $deps/cpp-httplib/httplib.h"
  fi
  if [ ! -f "$deps/nlohmann-json/nlohmann/json.hpp" ]; then
    mkdir -p "$deps/nlohmann-json"
    cp -r /usr/include/nlohmann "$deps/nlohmann-json/"
  fi
}

# The versions of the Windows build's libraries, those of Debian 12's
# source packages; a newer one is taken only by changing them here.
WINDOWS_XLSXWRITER_VERSION=1.1.4
WINDOWS_EXPAT_VERSION=2.5.0

# The Windows build's libraries, static, in build/deps: libxlsxwriter (which
# writes workbooks), the unzip of its own copy of minizip and expat (which
# read them), each from its Debian source package's original tarball, built
# with the mingw-w64 toolchain of cmake/mingw-w64-x86_64.cmake.  Each
# library's licence goes beside it, for the Windows zip.
BuildWindowsLibraries() {
  local deps=$PWD/build/deps
  local toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
  if [ ! -f "$deps/libxlsxwriter/lib/libxlsxwriter.a" ] || [ ! -f "$deps/minizip/lib/libminizip.a" ]; then
    local scratch
    scratch=$(mktemp -d)
    AddSourcePackages
    (cd "$scratch" && apt-get source --download-only libxlsxwriter >/dev/null 2>&1)
    tar -xzf "$scratch"/libxlsxwriter_"$WINDOWS_XLSXWRITER_VERSION".orig.tar.gz -C "$scratch"
    local source
    source=$(echo "$scratch"/libxlsxwriter-*"$WINDOWS_XLSXWRITER_VERSION")
    cmake -S "$source" -B "$scratch/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
      -DCMAKE_INSTALL_PREFIX="$deps/libxlsxwriter" \
      -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
    cmake --build "$scratch/build" -j8 >/dev/null
    cmake --install "$scratch/build" >/dev/null
    cp "$source/License.txt" "$deps/libxlsxwriter/LICENSE"
    # minizip's unzip from the same copy, for reading workbooks; its I/O
    # layer is the one libxlsxwriter links (the same sources, flags and
    # zlib), so either copy serves.
    local minizip=$source/third_party/minizip
    mkdir -p "$deps/minizip/include/minizip" "$deps/minizip/lib" "$scratch/minizip"
    for file in unzip ioapi iowin32; do
      x86_64-w64-mingw32-gcc-posix -O2 -DNOCRYPT -DNOUNCRYPT -I/usr/x86_64-w64-mingw32/include \
        -c "$minizip/$file.c" -o "$scratch/minizip/$file.o"
      cp "$minizip/$file.h" "$deps/minizip/include/minizip/"
    done
    x86_64-w64-mingw32-ar rcs "$deps/minizip/lib/libminizip.a" "$scratch"/minizip/*.o
    cp "$source/License.txt" "$deps/minizip/LICENSE"
    rm -rf "$scratch"
    echo "libxlsxwriter and minizip's unzip for Windows: $deps/libxlsxwriter, $deps/minizip"
  fi
  if [ ! -f "$deps/expat/lib/libexpat.a" ]; then
    local scratch
    scratch=$(mktemp -d)
    AddSourcePackages
    (cd "$scratch" && apt-get source --download-only expat >/dev/null 2>&1)
    tar -xzf "$scratch"/expat_"$WINDOWS_EXPAT_VERSION".orig.tar.gz -C "$scratch"
    local source
    source=$(echo "$scratch"/libexpat-*/expat)
    cmake -S "$source" -B "$scratch/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
      -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
      -DCMAKE_INSTALL_PREFIX="$deps/expat" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
    cmake --build "$scratch/build" -j8 >/dev/null
    cmake --install "$scratch/build" >/dev/null
    cp "$source/COPYING" "$deps/expat/LICENSE"
    rm -rf "$scratch"
    echo "expat for Windows: $deps/expat"
  fi
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
if [ "$all" -eq 1 ]; then
  FetchWindowsHeaders
  BuildWindowsLibraries
fi

if [ "$install_only" -eq 1 ]; then
  exit 0
fi

cmake --workflow --preset sample
