#!/usr/bin/env bash
# The Debian package, made by CPack from the given build tree's installed files.
#   deb_test.sh BUILD_DIR WORK_DIR SOURCE_DIR STEP
# build:   makes WORK_DIR/plenvor_<version>_amd64.deb
# files:   its file list is expected-files.txt; its dependencies include the libraries and the
#          packages loaded at run time; no file holds the build or source path, no program a
#          library path; the installed AppStream data agrees with the installed menu entry
# runs:    unpacked into a throw-away root, plenvor-compose tells its version and composes the
#          example invoices into a PDF; the window's icon is where it looks for it
# lintian: lintian finds no error (warnings are shown)
set -euo pipefail
build=$1 work=$2 src=$3 step=$4
here=$(cd "$(dirname "$0")" && pwd)
deb() {
  local found=("$work"/plenvor_*_amd64.deb)
  [ -f "${found[0]}" ] || { echo "no package in $work: run the build step first" >&2; exit 1; }
  echo "${found[0]}"
}

case $step in
build)
  rm -rf "$work"
  cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work.log" 2>&1 ||
    { cat "$work.log" >&2; exit 1; }
  ls -l "$(deb)"
  ;;
files)
  status=0
  # Paths only: "./usr/bin/plenvor" as "/usr/bin/plenvor", folders without their slash.
  listed=$(dpkg-deb --fsys-tarfile "$(deb)" | tar -t | sed -e 's|^\.||' -e 's|/$||' |
    grep -v '^$' | sort)
  if ! diff -u "$here/expected-files.txt" <(echo "$listed"); then
    echo "the package holds other files than expected-files.txt (- expected, + packaged)" >&2
    status=1
  fi
  depends=$(dpkg-deb --field "$(deb)" Depends)
  echo "Depends: $depends"
  for p in libqt6widgets6 libcups2 fonts-noto-cjk qt6-image-formats-plugins \
    qt6-translations-l10n; do
    grep -qw -- "$p" <<<"$depends" || { echo "Depends lacks $p" >&2; status=1; }
  done
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg -x "$(deb)" "$root"
  if grep -rlF -e "$build" -e "$src" "$root"; then
    echo "these files hold the build or source path" >&2
    status=1
  fi
  for exe in "$root"/usr/bin/*; do
    if readelf -d "$exe" | grep -E 'RPATH|RUNPATH'; then
      echo "$exe carries a library path" >&2
      status=1
    fi
  done
  appstreamcli validate-tree --no-net "$root" || status=1
  exit $status
  ;;
runs)
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg -x "$(deb)" "$root"
  version=$("$root/usr/bin/plenvor-compose" --version)
  [ "$version" = "plenvor-compose $(dpkg-deb --field "$(deb)" Version)" ] ||
    { echo "--version says '$version'" >&2; exit 1; }
  "$root/usr/bin/plenvor-compose" invoice --mode multi -o "$root/发票.pdf" \
    "$src"/examples/invoices/*
  pages=$(pdfinfo "$root/发票.pdf" | awk '/^Pages:/ {print $2}')
  invoices=$(ls "$src"/examples/invoices | wc -l)
  [ "$pages" -eq $(((invoices + 1) / 2)) ] ||
    { echo "$invoices invoices gave $pages pages" >&2; exit 1; }
  # The window looks for its icon in ../share/plenvor/ beside its own folder.
  icon=$root/usr/bin/../share/plenvor/Plenvor.ico
  cmp "$icon" "$src/resources/Plenvor.ico"
  echo "$version; $invoices invoices on $pages pages; icon in place"
  ;;
lintian)
  # lintian exits non-zero on errors only; its warnings and notes are listed for the reader.
  lintian --fail-on error --display-info --tag-display-limit 0 "$(deb)"
  ;;
*)
  echo "unknown step: $step" >&2
  exit 2
  ;;
esac
