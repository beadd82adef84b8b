#!/usr/bin/env bash
# Runs the real program on the X server in DISPLAY (ctest starts a private Xvfb): the window
# appears under its title; a second copy shows its box, opens no window and exits 0; a copy
# killed outright does not lock the next one out; the close button ends the program with 0;
# files of one choice that cannot be opened are told in one box.
# Usage: window_process_test.sh PLENVOR X11_CLOSE_WINDOW
set -u
exe=$1
closer=$2
. "$(dirname "$0")/x11_program.sh"
report_files=("$runtime/copy-*.log")

"$exe" 2>"$runtime/copy-1.log" &
first=$!
main=$(wait_window '^Plenvor v2\.0$') || fail "the main window did not appear"

"$exe" 2>"$runtime/copy-2.log" &
second=$!
box=$(wait_window '^Plenvor$') || fail "the second copy showed no box"
[ "$(count_windows '^Plenvor v2\.0$')" = 1 ] || fail "the second copy opened a window"
xdotool windowfocus --sync "$box" key Return 2>/dev/null
for _ in $(seq 1 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then
    echo "note: Return did not reach the box; closing it as its title bar would"
    "$closer" "$box"
fi
wait "$second"
rc=$?
[ "$rc" = 0 ] || fail "the second copy ended with $rc"
kill -0 "$first" 2>/dev/null || fail "the running copy was affected"

"$closer" "$main"
wait "$first"
rc=$?
[ "$rc" = 0 ] || fail "closing the window ended the program with $rc"
[ "$(count_windows '^Plenvor v2\.0$')" = 0 ] || fail "a window is left"

# A copy that dies without quitting must not lock the user out.
"$exe" 2>"$runtime/copy-3.log" &
crashed=$!
wait_window '^Plenvor v2\.0$' >/dev/null || fail "the third copy did not start"
kill -9 "$crashed"
wait "$crashed" 2>/dev/null
# The X server drops the dead copy's window once it notices the lost connection.
for _ in $(seq 1 100); do [ "$(count_windows '^Plenvor v2\.0$')" = 0 ] && break; sleep 0.1; done
"$exe" 2>"$runtime/copy-4.log" &
fourth=$!
last=$(wait_window '^Plenvor v2\.0$') || fail "a killed copy locked the next one out"
"$closer" "$last"
wait "$fourth"
rc=$?
[ "$rc" = 0 ] || fail "the last copy ended with $rc"
# Several files of one choice that cannot be opened: one box for all of them.
printf "not an image" >"$runtime/bad.png"
: >"$runtime/empty.pdf"  # typed into the dialog: ASCII names
"$exe" 2>"$runtime/copy-5.log" &
fifth=$!
last=$(wait_window '^Plenvor v2\.0$') || fail "the fifth copy did not start"
xdotool mousemove --window "$last" 600 400 click 1  # the canvas: the window takes keys
xdotool key ctrl+o
wait_window '^选择发票图片或PDF$' >/dev/null || fail "Ctrl+O showed no open dialog"
sleep 0.3
xdotool type --delay 2 "\"$runtime/bad.png\" \"$runtime/empty.pdf\""
xdotool key Return
wait_window '^错误$' >/dev/null || fail "no error box for the files that failed"
sleep 1
[ "$(count_windows '^错误$')" = 1 ] || fail "not one error box for two failed files"
"$closer" "$(wait_window '^错误$')"
for _ in $(seq 1 20); do [ "$(count_windows '^错误$')" = 0 ] && break; sleep 0.1; done
[ "$(count_windows '^错误$')" = 0 ] || fail "a second error box followed the first"
"$closer" "$last"
wait "$fifth"
rc=$?
[ "$rc" = 0 ] || fail "the fifth copy ended with $rc"
echo "window process test: ok"
