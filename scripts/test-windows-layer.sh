#!/usr/bin/env bash
# Cross-builds the Qt-free Windows layer with MinGW-w64 into build-mingw and runs its check
# programs under Wine, in a fresh Wine prefix, against a private CUPS scheduler: Wine's spooler
# offers the CUPS queues to EnumPrinters and GetDefaultPrinter and turns every StartDoc ... EndDoc
# into one CUPS job named after the document.
#
# Checks: the printers are listed with the default first; two pages x three copies arrive as six
# jobs "Plenvor v2.0" in the order 1, 1, 1, 2, 2, 2; a page printed at actual size arrives 1:1 at
# 300 dpi and centred on the sheet; an unknown printer fails at OpenPrinter; every document gets
# a job number that GetJob can be asked about; and every other *_check.exe of the cross build
# exits 0. The scheduler has failing queues too: what Wine's spooler tells of their jobs is shown.
#
# Exit status: 0 all passed, 1 a check failed, 77 Wine cannot run on this machine (skipped, with
# the reason on stderr). Run as root (the private cupsd needs it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows/wine-session.sh"
default_queue="测试打印机"

skip() { echo "SKIPPED: $*" >&2; exit 77; }

if [ "${1:-}" != "--inner" ]; then
  find_wine || skip "wine64 is not installed (scripts/setup.sh installs it)"
  command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
    { echo "test-windows-layer: x86_64-w64-mingw32-g++-posix missing (scripts/setup.sh)" >&2; exit 1; }

  build="$root/build-mingw"
  # The Windows libraries' prefix would turn this into the whole program's cross build.
  unset PLENVOR_WIN_PREFIX
  start=$(date +%s)
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  fi
  # A failed parallel build is said with its last lines before the one-job build tries again.
  if ! ninja -C "$build" -j2 >"$build/ninja.log" 2>&1; then
    echo "test-windows-layer: the cross build failed on two jobs:" >&2
    tail -n 30 "$build/ninja.log" >&2
    echo "test-windows-layer: again on one job" >&2
    ninja -C "$build" -j1
  fi
  echo "test-windows-layer: cross build took $(( $(date +%s) - start )) s"

  start_wine_session /tmp/plenvor-wine.XXXXXX
  export PLENVOR_MINGW_BIN="$build/bin"
  run_inner_with_cupsd "$0" --failing
  exit $rc
fi

# --- inside the private scheduler ---------------------------------------------------------
# No display is needed: wineboot and the console programs run without one.
unset DISPLAY WAYLAND_DISPLAY
start=$(date +%s)
if ! timeout 600 "$WINE" wineboot -i >"$PLENVOR_CUPS_DIR/wineboot.log" 2>&1; then
  tail -n 20 "$PLENVOR_CUPS_DIR/wineboot.log" >&2
  skip "Wine cannot create a prefix on this machine"
fi
echo "test-windows-layer: Wine prefix made in $(( $(date +%s) - start )) s"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

run_check() {  # program and arguments; prints its report, returns its status
  local out="$PLENVOR_CUPS_DIR/check.out" rc=0
  timeout 300 "$WINE" "$@" >"$out" 2>&1 || rc=$?
  tr -d '\r' <"$out"
  return $rc
}

echo "== win_layer_check.exe"
run_check "$PLENVOR_MINGW_BIN/win_layer_check.exe" "$default_queue" || fail "win_layer_check.exe"

# Eight jobs, every one named "Plenvor v2.0", on the default queue: pages 1, 1, 1, 2, 2, 2, then
# the page at actual size, then the page whose job number was asked about. Page 1 is red and
# page 2 blue: the rendered jobs tell them apart. The jobs on the failing queues never arrive.
jobs="$PLENVOR_CUPS_JOBS"
for _ in $(seq 600); do
  [ "$(ls "$jobs" | grep -c '\.done$')" -ge 8 ] && break
  sleep 0.1
done
ids=$(ls "$jobs" | sed -n 's/\.done$//p' | sort -n)
[ "$(echo "$ids" | grep -c .)" -eq 8 ] || fail "expected 8 jobs, got: $(echo $ids)"
actual_id=$(echo "$ids" | sed -n 7p)
ids=$(echo "$ids" | head -n 6)
order=""
for id in $ids; do
  title=$(cat "$jobs/$id.title"); printer=$(cat "$jobs/$id.printer")
  [ "$title" = "Plenvor v2.0" ] || fail "job $id is named '$title'"
  [ "$printer" = "$default_queue" ] || fail "job $id went to '$printer'"
  gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r10 -sOutputFile="$jobs/$id.ppm" \
    "$jobs/$id.data" >/dev/null 2>&1 || fail "job $id does not render"
  order+=$(convert "$jobs/$id.ppm" -format '%[fx:mean.r>mean.b?1:2]' info: 2>/dev/null || echo '?')
done
echo "jobs: $(echo $ids), pages in order: $order"
[ "$order" = "111222" ] || fail "pages arrived in the order $order, not 111222"

# The page at actual size, rendered at 300 dpi: the outer edges of its two squares lie 400 px in
# from the page image's sides, so they span 1680 x 2707 px around the sheet's centre (to a pixel).
if [ -n "$actual_id" ]; then
  gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -sOutputFile="$jobs/actual.png" \
    "$jobs/$actual_id.data" >/dev/null 2>&1 || fail "job $actual_id does not render"
  measured=$(convert "$jobs/actual.png" -threshold 50% -format '%w %h %@' info: 2>/dev/null |
    tr 'x+' '  ')
  echo "page at actual size: sheet, then the squares' box (w h x y) at 300 dpi: $measured"
  awk -v m="$measured" 'BEGIN {
    split(m, v, " ");  # sheet w h, box w h x y
    ok = v[3] >= 1679 && v[3] <= 1681 && v[4] >= 2706 && v[4] <= 2708 &&
         (v[5] + v[3] / 2 - v[1] / 2)^2 <= 1 && (v[6] + v[4] / 2 - v[2] / 2)^2 <= 1;
    exit !ok }' || fail "the page at actual size is not 1:1 and centred on the sheet"
fi

# The other check programs of the cross build (the window's Windows pieces).
for exe in "$PLENVOR_MINGW_BIN"/*_check.exe; do
  [ "$(basename "$exe")" = win_layer_check.exe ] && continue
  echo "== $(basename "$exe")"
  run_check "$exe" || fail "$(basename "$exe")"
done

if [ $failures -ne 0 ]; then
  echo "test-windows-layer: $failures failure(s)"
  exit 1
fi
echo "test-windows-layer: all passed"
