#!/usr/bin/env bash
# Every way of quitting ends the real program with exit status 0 within 2 s: 文件 → 退出, the
# tray's 退出, the close button, with the help or about dialog open, during an import, and right
# after start-up; first without a window manager, then under openbox when it is installed. The
# tray icon lives in a small tray host (trayer) on the same X server.
# Usage: quit_process_test.sh PLENVOR X11_CLOSE_WINDOW
set -u
exe=$1
closer=$2
command -v trayer >/dev/null || { echo "SKIP: trayer (a tray host) is not installed"; exit 77; }
. "$(dirname "$0")/x11_program.sh"
report_files=("$runtime/copy.log")

# Prints the screen position of the middle of the program's tray icon, waiting up to 20 s. The
# icon is a window named "plenvor" that the tray host has taken in; search by name misses such
# embedded windows, the tree does not.
tray_icon_position() {
    local pos
    for _ in $(seq 1 200); do
        pos=$(xwininfo -root -tree 2>/dev/null | awk '
            /"plenvor": \("plenvor" "plenvor"\)/ {
                split($(NF - 1), size, "[x+]"); split($NF, at, "+");
                if (size[1] > 64 || size[2] > 64) next;  # a window of the program itself
                print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit }')
        if [ -n "$pos" ]; then
            echo "$pos"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

start_copy() {
    "$exe" 2>"$runtime/copy.log" &
    pid=$!
    main=$(wait_window '^Plenvor v2\.0$') || fail "the main window did not appear"
}

# Waits up to 2 s for the copy to end, which it must do with status 0.
expect_end() {
    local rc
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        # Where it stands, for whoever reads the failure.
        command -v gdb >/dev/null &&
            timeout 20 gdb -p "$pid" -batch -ex 'thread apply all bt 12' 2>/dev/null |
            grep -E '^(Thread|#)' | head -80
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
        fail "$1: the program was still running 2 s later"
    fi
    wait "$pid"
    rc=$?
    [ "$rc" = 0 ] || fail "$1: the program ended with $rc"
}

# Opens the menu "文件" with the mouse; a second menu is one step to the right.
# The tray icon's arrival closes an open popup menu, so the menu is used either before it (at
# once) or after it.
wait_tray() { tray_icon_position >/dev/null || fail "no tray icon appeared"; }
open_file_menu() { xdotool mousemove --window "$main" 20 10 click 1; sleep "${1:-0.5}"; }
menu_quit() { open_file_menu "$@"; xdotool key Up Return; }  # 退出 is the last entry
tray_quit() {
    local pos
    pos=$(tray_icon_position) || fail "no tray icon appeared"
    xdotool mousemove $pos click 3
    sleep 0.5
    xdotool key Up Return  # 退出 is the last entry
}
open_help_entry() {  # $1: the entry of "帮助", counted from 0
    open_file_menu
    xdotool key Right  # opens "帮助" with its first entry active
    sleep 0.3
    for _ in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key Return
}

run_cases() {
    local where=$1
    start_copy
    wait_tray
    menu_quit
    expect_end "文件 → 退出 ($where)"

    start_copy
    tray_quit
    expect_end "the tray's 退出 ($where)"

    start_copy
    "$closer" "$main"
    expect_end "the close button ($where)"

    for entry in "0:使用说明" "1:关于"; do
        start_copy
        wait_tray
        open_help_entry "${entry%%:*}"
        wait_window "^${entry#*:}\$" >/dev/null || fail "the dialog ${entry#*:} did not open"
        tray_quit
        expect_end "the tray's 退出 with ${entry#*:} open ($where)"
        xdotool search --onlyvisible --name "^${entry#*:}\$" >/dev/null 2>&1 &&
            fail "the dialog ${entry#*:} outlived the program"
    done

    # During an import: Ctrl+O, the files typed into the open dialog, and the tray's 退出 while
    # they are being read.
    start_copy
    wait_tray
    xdotool mousemove --window "$main" 600 400 click 1  # the canvas: the window takes keys
    xdotool key ctrl+o
    wait_window '^选择发票图片或PDF$' >/dev/null || fail "Ctrl+O showed no open dialog"
    sleep 0.3
    xdotool type --delay 2 "$(for i in $(seq 1 12); do printf '"%s/%d.png" ' "$fixtures" "$i"; done)"
    xdotool key Return
    # The progress dialog, when it comes up, closes any open popup: the tray's menu after it.
    local busy=
    for _ in $(seq 1 50); do
        busy=$(xdotool search --onlyvisible --name '^请稍候$' 2>/dev/null | head -1)
        [ -n "$busy" ] && break
        sleep 0.1
    done
    [ -n "$busy" ] || echo "note: the import ended before its progress dialog came up"
    tray_quit
    expect_end "the tray's 退出 during an import ($where)"

    # Right after start-up: before the printer list (200 ms) and the tray (500 ms) are there.
    start_copy
    "$closer" "$main"
    expect_end "the close button at once ($where)"
    start_copy
    menu_quit 0.1
    expect_end "文件 → 退出 at once ($where)"
}

# Large images that take a while to read: 6000 x 4500 pixels of a PNG that compresses well.
fixtures=$runtime/files
mkdir -p "$fixtures"
python3 - "$fixtures" <<'PY'
import struct, sys, zlib
w, h = 6000, 4500
row = b"\0" + bytes(range(256)) * (w * 3 // 256) + bytes(w * 3 % 256)
data = zlib.compress(row * h, 6)
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", data) + chunk(b"IEND", b""))
for i in range(1, 13):
    open(f"{sys.argv[1]}/{i}.png", "wb").write(png)
PY

trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
sleep 0.5
run_cases "no window manager"
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    sleep 1
    run_cases "openbox"
else
    echo "note: openbox is not installed; the run under a window manager was left out"
fi
echo "quit process test: ok"
