#!/usr/bin/env bash
# Checks the packages that `cmake --workflow --preset package` leaves in
# build/packages/: each holds exactly what `cmake --install` puts into a
# prefix from its build folder (the tools, the user's pages, the sample
# league and the documents: manual pages, copyright file and changelogs in
# the Debian package, the licence and the pages as text in the zip), with
# the README and the user's pages of docs/ beside it, and none of the
# developer's pages. The Debian package
# names itself, its version, section, maintainer, description and the
# libraries it needs; Debian's package checker, lintian, finds no error and
# no warning in it (the overrides, each with its reason, are in
# cmake/lintian-overrides); and man shows each of its pages without a
# warning. Prints what differs and exits with 1 if anything does.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/packages/tarnwick-export_${version}-1_amd64.deb
zip=build/packages/tarnwick-export-${version}-win64.zip
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# The pages written for users, which both packages carry (the README's docs/
# beside it), and the developer's, which stay in the source tree.
user_pages=(README.md docs/input-files.md docs/data-files.md docs/messages.md
            docs/inspector.md docs/spreadsheet.md docs/windows.md docs/editor.md
            docs/images/editor-teams.png)
developer_pages=(docs/testing.md docs/performance.md docs/packages.md)

# Installs BUILD_DIR into PREFIX under ROOT and lists the files under ROOT,
# one a line, as a package names them.
ListInstalled() {
  local build_dir=$1 root=$2 prefix=$3
  cmake --install "$build_dir" --prefix "$root/$prefix" >/dev/null
  (cd "$root" && find . -type f | sed 's|^\./||' | sort)
}

# Checks that the file list LIST of package LABEL holds each user's page
# under DOCDIR and no developer's page.
CheckPages() {
  local label=$1 list=$2 docdir=$3 page
  for page in "${user_pages[@]}"; do
    grep -qx "$docdir/$page" "$list" || { echo "$label: no $page" >&2; failed=1; }
  done
  for page in "${developer_pages[@]}"; do
    if grep -qx "$docdir/$page" "$list"; then
      echo "$label: holds the developer's $page" >&2
      failed=1
    fi
  done
}

# Compares two file lists; LABEL names the package.
CompareLists() {
  local label=$1 expected=$2 actual=$3
  if ! diff -u "$expected" "$actual" >"$scratch/diff"; then
    echo "$label: not what cmake --install installs:" >&2
    cat "$scratch/diff" >&2
    failed=1
  fi
}

if [ -f "$deb" ]; then
  ListInstalled build/package "$scratch/deb-root" usr >"$scratch/deb-expected"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$scratch/deb-actual"
  CompareLists "$deb" "$scratch/deb-expected" "$scratch/deb-actual"
  CheckPages "$deb" "$scratch/deb-actual" usr/share/doc/tarnwick-export
  for field in Package Version Maintainer Description Depends; do
    value=$(dpkg-deb -f "$deb" "$field")
    if [ -z "$value" ]; then
      echo "$deb: no $field" >&2
      failed=1
    fi
  done
  [ "$(dpkg-deb -f "$deb" Package)" = tarnwick-export ] || { echo "$deb: wrong Package" >&2; failed=1; }
  [ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || { echo "$deb: wrong Version" >&2; failed=1; }
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "$deb: Depends lacks libc6" >&2; failed=1; }
  # The editor's HTTP server is Debian's cpp-httplib library.
  dpkg-deb -f "$deb" Depends | grep -q 'libcpp-httplib' || { echo "$deb: Depends lacks libcpp-httplib" >&2; failed=1; }
  # The workbook is written by Debian's libxlsxwriter library.
  dpkg-deb -f "$deb" Depends | grep -q 'libxlsxwriter' || { echo "$deb: Depends lacks libxlsxwriter" >&2; failed=1; }
  # It is read back through Debian's minizip and expat.
  for lib in libminizip libexpat; do
    dpkg-deb -f "$deb" Depends | grep -q "$lib" || { echo "$deb: Depends lacks $lib" >&2; failed=1; }
  done
  [ "$(dpkg-deb -f "$deb" Section)" = utils ] || { echo "$deb: Section is not utils" >&2; failed=1; }

  # Tags of the kinds error and warning fail; lintian prints them, with
  # their explanations.
  if ! lintian --info --fail-on error,warning "$deb"; then
    echo "$deb: lintian found errors or warnings" >&2
    failed=1
  fi

  # Each page as man shows it from the installed package, with groff's
  # warnings on.
  dpkg-deb -x "$deb" "$scratch/deb-files"
  for page in tarnwick-export tarnwick-inspect; do
    file=$scratch/deb-files/usr/share/man/man1/$page.1.gz
    if [ ! -f "$file" ]; then
      echo "$deb: no manual page $page(1)" >&2
      failed=1
    elif ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" \
           >"$scratch/$page.txt" 2>"$scratch/$page.warnings" ||
         [ -s "$scratch/$page.warnings" ] || ! grep -q '^NAME' "$scratch/$page.txt"; then
      echo "$deb: man -l $page.1.gz:" >&2
      cat "$scratch/$page.warnings" >&2
      failed=1
    fi
  done
else
  echo "$deb: missing" >&2
  failed=1
fi

if [ -f "$zip" ]; then
  top=tarnwick-export-${version}-win64
  ListInstalled build/package-windows "$scratch/zip-root" "$top" >"$scratch/zip-expected"
  cmake -E tar tf "$zip" | grep -v '/$' | sort >"$scratch/zip-actual"
  CompareLists "$zip" "$scratch/zip-expected" "$scratch/zip-actual"
  CheckPages "$zip" "$scratch/zip-actual" "$top"
  for file in tarnwick-export.exe tarnwick-inspect.exe tarnwick-edit.cmd LICENSE tarnwick-export.txt \
              tarnwick-inspect.txt licenses/libxlsxwriter.txt licenses/minizip.txt \
              licenses/expat.txt licenses/zlib.txt; do
    grep -qx "$top/$file" "$scratch/zip-actual" || { echo "$zip: no $file" >&2; failed=1; }
  done
else
  echo "$zip: missing" >&2
  failed=1
fi

if [ "$failed" -eq 0 ]; then
  echo "Packages ok: $deb, $zip"
fi
exit "$failed"
