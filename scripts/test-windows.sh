#!/usr/bin/env bash
# Tests the Windows zip under Wine: builds it (scripts/build-windows.sh), unpacks it, and runs
# what it holds in a fresh Wine prefix, on a private Xvfb, against a private CUPS scheduler.
#
#   1. plenvor-compose.exe lays out the examples (invoices "multi", tickets "four", the identity
#      card with a watermark); every PDF has the Linux build's page count and page sizes, and
#      each page rendered at 100 dpi is within 40 dB PSNR of the Linux page. Another watermark
#      text must change the page: the watermark found a font and drew.
#   2. plenvor.exe shows the window "Plenvor v2.0"; a second copy shows the box "Plenvor" and
#      exits 0; closing the window exits 0, also as soon as it appears, and so does 文件 → 退出,
#      each within 10 s. The window's screenshot is kept for a person to look
#      at (the Chinese captions must be characters, not boxes).
#   3. plenvor-compose.exe --print goes through Wine's spooler to CUPS as one job per page and
#      copy, each titled "Plenvor v2.0".
#   4. Plenvor-VERSION-setup.exe /S installs for the user without administrator rights: the
#      files, the Start menu entry, the "Apps & features" entry and the .ofd association; the
#      installed program starts, and a second start with an OFD file hands it to the running
#      window (its file list changes) and exits 0; installing again repairs the files and keeps
#      the settings; /D= picks the folder; uninstalling removes everything but the settings.
#
# Exit status: 0 passed, 1 failed, 77 skipped (no Windows libraries in the prefix, or no Wine;
# the reason goes to stderr). Screenshots and the PDFs stay in PLENVOR_WIN_TEST_OUT (default
# build-win64/test-output). Run as root (the private cupsd needs it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows/wine-session.sh"
skip() { echo "SKIPPED: $*" >&2; exit 77; }

if [ "${1:-}" != "--inner" ]; then
  prefix=${PLENVOR_WIN_PREFIX:-/opt/plenvor-win64}
  [ -f "$prefix/plenvor-deps.stamp" ] ||
    skip "no Windows libraries in $prefix (PLENVOR_WIN_PREFIX); scripts/build-windows-deps.sh builds them once, in about an hour"
  find_wine || skip "wine64 is not installed (scripts/setup.sh installs it)"
  for tool in Xvfb xdotool import compare pdfinfo pdftoppm gs unzip; do
    command -v $tool >/dev/null || { echo "test-windows: $tool missing (scripts/setup.sh)" >&2; exit 1; }
  done

  start=$(date +%s)
  bash "$root/scripts/build-windows.sh"
  linux="$root/build"
  if [ ! -f "$linux/build.ninja" ]; then
    cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  nice -n 10 cmake --build "$linux" -j2 --target plenvor-compose x11_close_window >/dev/null
  echo "test-windows: builds took $(($(date +%s) - start)) s"

  out=${PLENVOR_WIN_TEST_OUT:-$root/build-win64/test-output}
  rm -rf "$out" && mkdir -p "$out"
  start_wine_session /tmp/plenvor-wintest.XXXXXX
  version=$(sed -n 's/^project(Plenvor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  unzip -q "$root/dist/Plenvor-$version-win64.zip" -d "$work/unpacked"
  export PLENVOR_APP="$work/unpacked/Plenvor-$version-win64" PLENVOR_LINUX_BIN="$linux/bin"
  export PLENVOR_WIN_TEST_OUT="$out"
  # Chinese file names on the command line reach the programs as UTF-16 only from a UTF-8
  # locale; no Mono or Gecko installer prompts.
  export LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export PLENVOR_SETUP="$root/dist/Plenvor-$version-setup.exe"
  run_inner_with_cupsd "$0"
  echo "test-windows: took $(($(date +%s) - start)) s in all; output in $out"
  exit $rc
fi

# --- inside the private scheduler -------------------------------------------------------------
app=$PLENVOR_APP
out=$PLENVOR_WIN_TEST_OUT
tmp=$PLENVOR_CUPS_DIR
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
winpath() { local p=${1//\//\\}; echo "Z:$p"; }  # Wine maps Z: to /

# One X display for the whole session, before Wine's first process: the Wine server and its
# desktop outlive the composing runs, and windows opened later go to the display they started
# on (with none, the window test found no window whenever the server was still up).
unset WAYLAND_DISPLAY
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
start=$(date +%s)
if ! timeout 600 "$WINE" wineboot -i >"$tmp/wineboot.log" 2>&1; then
  tail -n 20 "$tmp/wineboot.log" >&2
  echo "SKIPPED: Wine cannot create a prefix on this machine" >&2
  exit 77
fi
echo "test-windows: Wine prefix made in $(($(date +%s) - start)) s"

# --- 1. the examples, composed on Windows and on Linux ----------------------------------------
psnr() {  # two PNG files -> PSNR in dB ("inf" for identical pages counts as 99)
  local v
  v=$(compare -metric PSNR "$1" "$2" null: 2>&1 || true)
  case $v in inf* | 0) echo 99 ;; *) echo "${v%% *}" ;; esac
}
page_sizes() { pdfinfo -f 1 -l 999 "$1" 2>/dev/null | sed -n 's/^Page *[0-9]* size: *//p'; }

compose_both() {  # NAME COMMAND [OPTIONS...] -- FILE...: same arguments on both systems
  local name=$1 cmd=$2 rc
  shift 2
  local opts=() files=() wfiles=() f
  while [ "$1" != "--" ]; do opts+=("$1"); shift; done
  shift
  for f in "$@"; do files+=("$f"); wfiles+=("$(winpath "$f")"); done
  "$PLENVOR_LINUX_BIN/plenvor-compose" "$cmd" "${opts[@]}" -o "$out/$name-linux.pdf" "${files[@]}" \
    >/dev/null 2>"$tmp/$name-linux.err" || { fail "$name: Linux build exited with $?"; return 1; }
  rc=0
  timeout 600 "$WINE" "$app/plenvor-compose.exe" "$cmd" "${opts[@]}" \
    -o "$(winpath "$out/$name-windows.pdf")" "${wfiles[@]}" >/dev/null 2>"$tmp/$name-win.err" || rc=$?
  [ $rc -eq 0 ] || { fail "$name: plenvor-compose.exe exited with $rc"; tr -d '\r' <"$tmp/$name-win.err"; return 1; }
}

compare_pdfs() {  # NAME: page count, page sizes, then PSNR page by page
  local name=$1 lin="$out/$1-linux.pdf" win="$out/$1-windows.pdf" n i worst=99 p
  [ "$(page_sizes "$lin")" = "$(page_sizes "$win")" ] ||
    { fail "$name: pages differ: Linux [$(page_sizes "$lin" | tr '\n' ';')] Windows [$(page_sizes "$win" | tr '\n' ';')]"; return; }
  n=$(page_sizes "$lin" | wc -l)
  pdftoppm -r 100 -png "$lin" "$tmp/$name-l" && pdftoppm -r 100 -png "$win" "$tmp/$name-w" ||
    { fail "$name: a PDF does not render"; return; }
  for l in "$tmp/$name-l"-*.png; do
    p=$(psnr "$l" "${l/$name-l/$name-w}")
    awk -v p="$p" 'BEGIN { exit !(p >= 40) }' || fail "$name: page $(basename "$l") at $p dB"
    worst=$(awk -v a="$worst" -v b="$p" 'BEGIN { print (b < a ? b : a) }')
  done
  echo "$name: $n page(s), sizes match, lowest PSNR $worst dB"
}

ex="$root/examples"
compose_both invoices invoice --mode multi -- "$ex"/invoices/* && compare_pdfs invoices
compose_both tickets ticket --mode four -- "$ex"/tickets/* && compare_pdfs tickets
compose_both id id --watermark "仅供办理业务使用" -- "$ex/id/身份证-正面.jpg" "$ex/id/身份证-反面.jpg" &&
  compare_pdfs id
# With no font the watermark is only a border: another text would give the same page.
if timeout 600 "$WINE" "$app/plenvor-compose.exe" id --watermark "另一段文字" \
  -o "$(winpath "$out/id-other-text.pdf")" "$(winpath "$ex/id/身份证-正面.jpg")" \
  "$(winpath "$ex/id/身份证-反面.jpg")" >/dev/null 2>&1; then
  pdftoppm -r 100 -png -f 1 -l 1 "$out/id-windows.pdf" "$tmp/wm-a"
  pdftoppm -r 100 -png -f 1 -l 1 "$out/id-other-text.pdf" "$tmp/wm-b"
  p=$(psnr "$tmp"/wm-a-*.png "$tmp"/wm-b-*.png)
  awk -v p="$p" 'BEGIN { exit !(p < 60) }' || fail "watermark: two texts give the same page ($p dB): no font"
  echo "watermark: another text changes the page ($p dB)"
else
  fail "watermark: plenvor-compose.exe with another text failed"
fi

# --- 2. the window ----------------------------------------------------------------------------

wait_window() {  # title pattern -> first visible window id, waiting up to 90 s (Wine starts slowly)
  local id
  for _ in $(seq 900); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
window_test() {
  local first second main box rc
  "$WINE" "$app/plenvor.exe" >"$tmp/copy-1.log" 2>&1 &
  first=$!
  if ! main=$(wait_window '^Plenvor v2\.0$'); then
    fail "window: no window titled 'Plenvor v2.0'; the windows there, and its output:"
    import -window root "$out/no-window.png" 2>/dev/null || true
    for id in $(xdotool search --name . 2>/dev/null); do xdotool getwindowname "$id"; done |
      sort -u | tr '\n' ';'
    echo
    tr -d '\r' <"$tmp/copy-1.log" | tail -n 20
    kill $first 2>/dev/null
    return
  fi
  sleep 3  # let it paint
  import -window root "$out/window.png" 2>/dev/null || fail "window: no screenshot"
  echo "window: 'Plenvor v2.0' is up; screenshot $out/window.png"

  "$WINE" "$app/plenvor.exe" >"$tmp/copy-2.log" 2>&1 &
  second=$!
  if box=$(wait_window '^Plenvor$'); then
    import -window root "$out/second-copy.png" 2>/dev/null || true
    timeout 10 xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
    for _ in $(seq 100); do kill -0 $second 2>/dev/null || break; sleep 0.1; done
    kill -0 $second 2>/dev/null && "$PLENVOR_LINUX_BIN/x11_close_window" "$box"
    rc=0
    wait $second || rc=$?
    [ $rc -eq 0 ] || fail "window: the second copy exited with $rc"
    echo "window: the second copy showed its box and exited with $rc"
  else
    fail "window: the second copy showed no box"
    kill $second 2>/dev/null
  fi
  [ "$(xdotool search --onlyvisible --name '^Plenvor v2\.0$' | wc -l)" -eq 1 ] ||
    fail "window: not exactly one main window"

  "$PLENVOR_LINUX_BIN/x11_close_window" "$main"
  for _ in $(seq 300); do kill -0 $first 2>/dev/null || break; sleep 0.1; done
  if kill -0 $first 2>/dev/null; then
    fail "window: still running 30 s after its window was closed"
    kill $first
  fi
  rc=0
  wait $first || rc=$?
  [ $rc -eq 0 ] || fail "window: closing it exited with $rc"
  echo "window: closed, exit status $rc"

  # Quitting at once, as the window appears, and through the menu 文件 → 退出: each ends the
  # program within 10 s.
  local how copy
  for how in close menu; do
    "$WINE" "$app/plenvor.exe" >"$tmp/copy-$how.log" 2>&1 &
    copy=$!
    if ! main=$(wait_window '^Plenvor v2\.0$'); then
      fail "window ($how): no window"
      kill $copy 2>/dev/null
      continue
    fi
    if [ $how = close ]; then
      "$PLENVOR_LINUX_BIN/x11_close_window" "$main"
    else
      sleep 2  # the menu bar takes clicks once the window is painted
      xdotool mousemove --window "$main" 20 10 click 1
      sleep 1
      xdotool key Up Return  # 退出 is the menu's last entry
    fi
    for _ in $(seq 100); do kill -0 $copy 2>/dev/null || break; sleep 0.1; done
    if kill -0 $copy 2>/dev/null; then
      fail "window ($how): still running 10 s after the quit"
      import -window root "$out/quit-$how.png" 2>/dev/null || true
      kill $copy
    fi
    rc=0
    wait $copy || rc=$?
    [ $rc -eq 0 ] || fail "window ($how): the quit exited with $rc"
    echo "window: quit by $how, exit status $rc"
  done
}
window_test

# --- 3. printing through Wine's spooler -------------------------------------------------------
jobs=$PLENVOR_CUPS_JOBS
tickets=()
for f in "$ex"/tickets/*; do tickets+=("$(winpath "$f")"); done
rc=0
timeout 600 "$WINE" "$app/plenvor-compose.exe" ticket --mode four --print "" --copies 2 \
  "${tickets[@]}" >/dev/null 2>"$tmp/print.err" || rc=$?
[ $rc -eq 0 ] || { fail "print: exited with $rc"; tr -d '\r' <"$tmp/print.err"; }
# Five tickets, four a page: two pages, two copies each.
for _ in $(seq 600); do [ "$(ls "$jobs" | grep -c '\.done$')" -ge 4 ] && break; sleep 0.1; done
sleep 1
ids=$(ls "$jobs" | sed -n 's/\.done$//p' | sort -n)
[ "$(echo "$ids" | grep -c .)" -eq 4 ] || fail "print: expected 4 jobs, got: $(echo $ids)"
sums=""
for id in $ids; do
  [ "$(cat "$jobs/$id.title")" = "Plenvor v2.0" ] || fail "print: job $id is titled '$(cat "$jobs/$id.title")'"
  gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r20 -sOutputFile="$tmp/job$id.ppm" \
    "$jobs/$id.data" >/dev/null 2>&1 || fail "print: job $id does not render"
  sums+="$(md5sum <"$tmp/job$id.ppm" | cut -c1-8) "
done
set -- $sums
[ $# -eq 4 ] && [ "$1" = "$2" ] && [ "$3" = "$4" ] && [ "$1" != "$3" ] ||
  fail "print: jobs are not page 1, page 1, page 2, page 2 (rendered: $sums)"
echo "print: jobs $(echo $ids) titled 'Plenvor v2.0', pages 1, 1, 2, 2"

# --- 4. the installer -------------------------------------------------------------------------
regq() { "$WINE" reg query "$@" 2>/dev/null | tr -d '\r'; }
wait_gone() { for _ in $(seq 300); do [ -e "$1" ] || return 0; sleep 0.1; done; return 1; }
wait_there() { for _ in $(seq 300); do [ -e "$1" ] && return 0; sleep 0.1; done; return 1; }
installer_test() {
  local profile="$WINEPREFIX/drive_c/users/$(id -un)" dir key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Plenvor"
  local menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Plenvor 票据证件打印.lnk"
  local settings="HKCU\\Software\\Plenvor\\Plenvor" main second rc f
  dir="$profile/AppData/Local/Programs/Plenvor"
  timeout 120 "$WINE" "$(winpath "$PLENVOR_SETUP")" /S || { fail "installer: /S exited with $?"; return; }
  wait_there "$dir/uninstall.exe" || { fail "installer: nothing in $dir"; return; }
  for f in plenvor.exe plenvor-compose.exe qt.conf README.txt translations/qtbase_zh_CN.qm \
    resources/Plenvor.ico uninstall.exe; do
    [ -f "$dir/$f" ] || fail "installer: $f is not installed"
  done
  [ -f "$menu" ] || fail "installer: no Start menu entry"
  [ -e "$profile/Desktop/Plenvor 票据证件打印.lnk" ] && fail "installer: a desktop shortcut nobody chose"
  regq "$key" | grep -q 'DisplayVersion *REG_SZ *'"$(sed -n 's/^project(Plenvor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")" ||
    fail "installer: no Apps & features entry"
  for v in Publisher DisplayIcon UninstallString EstimatedSize; do
    regq "$key" /v $v | grep -q "$v" || fail "installer: the Apps & features entry lacks $v"
  done
  regq 'HKCU\Software\Classes\.ofd' /ve | grep -q 'Plenvor.ofd' || fail "installer: .ofd is not associated"
  regq 'HKCU\Software\Classes\.pdf' /ve | grep -q 'Plenvor' && fail "installer: .pdf taken as the default"
  echo "installer: installed in $dir with its Start menu and Apps & features entries"

  # The installed program, and a second start with a file.
  "$WINE" "$dir/plenvor.exe" >"$tmp/installed.log" 2>&1 &
  main=$!
  local win
  if ! win=$(wait_window '^Plenvor v2\.0$'); then
    fail "installer: the installed program shows no window"; kill $main 2>/dev/null; return
  fi
  sleep 3
  import -window "$win" "$out/installed-before.png" 2>/dev/null
  rc=0
  timeout 60 "$WINE" "$dir/plenvor.exe" "$(winpath "$ex/invoices/发票-004.ofd")" >"$tmp/handover.log" 2>&1 || rc=$?
  [ $rc -eq 0 ] || fail "hand-over: the second start exited with $rc"
  xdotool search --onlyvisible --name '^Plenvor$' >/dev/null 2>&1 && fail "hand-over: the second start showed its box"
  sleep 3
  xdotool search --onlyvisible --name '^错误$' >/dev/null 2>&1 && fail "hand-over: the window could not open the file"
  import -window "$win" "$out/installed-after.png" 2>/dev/null
  # The running window's invoice list now holds the file: its picture changed.
  if [ "$(compare -metric AE "$out/installed-before.png" "$out/installed-after.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]; then
    fail "hand-over: the running window did not change"
  else
    echo "hand-over: the running window took the file (screenshots $out/installed-{before,after}.png)"
  fi
  "$PLENVOR_LINUX_BIN/x11_close_window" "$win"
  for _ in $(seq 300); do kill -0 $main 2>/dev/null || break; sleep 0.1; done
  kill -0 $main 2>/dev/null && { fail "installer: the installed program did not close"; kill $main; }
  rc=0; wait $main || rc=$?
  [ $rc -eq 0 ] || fail "installer: the installed program exited with $rc"

  # Installing again repairs the program and keeps the user's settings.
  "$WINE" reg add "$settings" /v kept /d 1 /f >/dev/null 2>&1
  : >"$dir/README.txt"
  timeout 120 "$WINE" "$(winpath "$PLENVOR_SETUP")" /S || fail "installer: a second install exited with $?"
  for _ in $(seq 300); do [ -s "$dir/README.txt" ] && break; sleep 0.1; done
  [ -s "$dir/README.txt" ] || fail "installer: installing again did not replace the files"

  # Uninstalling leaves the settings and nothing else.
  timeout 120 "$WINE" "$dir/uninstall.exe" /S || fail "uninstaller: /S exited with $?"
  wait_gone "$dir" || fail "uninstaller: left $(cd "$dir" && find . -type f | tr '\n' ' ')"
  [ -e "$menu" ] && fail "uninstaller: left the Start menu entry"
  regq "$key" | grep -q Plenvor && fail "uninstaller: left the Apps & features entry"
  regq 'HKCU\Software\Classes\.ofd' /ve | grep -q Plenvor && fail "uninstaller: left the .ofd association"
  regq 'HKCU\Software\Classes\Plenvor.ofd' | grep -q Plenvor && fail "uninstaller: left the Plenvor.ofd class"
  regq "$settings" /v kept | grep -q kept || fail "uninstaller: removed the user's settings"
  echo "uninstaller: removed everything it installed, kept the settings"

  # /D= picks the folder.
  timeout 120 "$WINE" "$(winpath "$PLENVOR_SETUP")" /S '/D=C:\PlenvorHere' || fail "installer: /D= exited with $?"
  wait_there "$WINEPREFIX/drive_c/PlenvorHere/plenvor.exe" || fail "installer: /D= did not install there"
  timeout 120 "$WINE" 'C:\PlenvorHere\uninstall.exe' /S
  wait_gone "$WINEPREFIX/drive_c/PlenvorHere" || fail "uninstaller: left C:\PlenvorHere"
  echo "installer: /D= installs where it is told"
}
installer_test

if [ $failures -ne 0 ]; then
  echo "test-windows: $failures failure(s)"
  exit 1
fi
echo "test-windows: all passed"
