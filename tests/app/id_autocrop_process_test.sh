#!/usr/bin/env bash
# Runs the real program on the X server in DISPLAY (ctest starts a private Xvfb). A photographed
# card goes into the identity tab through Ctrl+O and its open dialog; found and left as found,
# it is saved through Ctrl+S without a question, and the card on the saved page is 1:1. After an
# arrow key has moved a corner, Ctrl+S asks first: Escape closes the box and nothing is saved;
# Return ("裁剪并继续", the default button) crops and saves, still at 1:1.
# Usage: id_autocrop_process_test.sh PLENVOR X11_CLOSE_WINDOW WRITE_CARD_PHOTO MEASURE_CARD_ON_PAGE
set -u
exe=$1
closer=$2
write_photo=$3
measure=$4
. "$(dirname "$0")/x11_program.sh"
report_files=("$runtime/plenvor.log")
# Presses the key $1 in the main window until a window titled $2 (or, when given, $3) shows, up
# to five times: a key that arrives while an import still holds the window's input is dropped.
# Prints the title that showed.
key_until() {
    for _ in 1 2 3 4 5; do
        xdotool windowfocus --sync "$main" 2>/dev/null
        xdotool key "$1"
        for _ in $(seq 1 30); do
            for title in "$2" ${3:+"$3"}; do
                if [ "$(count_windows "$title")" != 0 ]; then
                    echo "$title"
                    return 0
                fi
            done
            sleep 0.1
        done
    done
    return 1
}
# Types a path (ASCII: xdotool cannot type CJK) into the file dialog titled $1 and accepts it.
answer_file_dialog() {
    local dialog
    dialog=$(wait_window "$1") || fail "no dialog $1"
    sleep 0.3
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key ctrl+a
    xdotool type --delay 2 "$2"
    xdotool key Return
}
# Ctrl+S, the save dialog, and the "成功" box that follows, closed.
save_as() {
    answer_file_dialog '^另存为PDF$' "$1"
    local done
    done=$(wait_window '^成功$') || fail "no 成功 box after saving $1"
    "$closer" "$done"
    for _ in $(seq 1 20); do [ "$(count_windows '^成功$')" = 0 ] && break; sleep 0.1; done
    [ -s "$1" ] || fail "$1 was not written"
}

"$write_photo" "$runtime/card.png" >/dev/null || fail "the photo could not be written"
"$exe" 2>"$runtime/plenvor.log" &
program=$!
main=$(wait_window '^Plenvor v2\.0$') || fail "the main window did not appear"
xdotool mousemove --window "$main" 600 400 click 1  # focus inside the notebook
xdotool key ctrl+Tab
sleep 0.2
xdotool key ctrl+Tab  # the identity tab
sleep 0.3
# Ctrl+O imports into the current slot, 证件1.
key_until ctrl+o '^导入证件1图片或PDF$' >/dev/null || fail "Ctrl+O showed no 证件1 open dialog"
answer_file_dialog '^导入证件1图片或PDF$' "$runtime/card.png"

# Found and untouched: saved without a question, the card 85.5 x 53.9 mm on the page.
shown=$(key_until ctrl+s '^另存为PDF$' '^提示$') || fail "Ctrl+S showed no save dialog"
[ "$shown" = '^另存为PDF$' ] || fail "a box asked before saving an untouched card (saw $shown)"
save_as "$runtime/found.pdf"
"$measure" "$runtime/found.pdf" 85.5 53.9 2 || fail "the card found is not 1:1 on the saved page"

# One arrow key moves the selected corner by 0.1 mm: the save asks first. The tab gave the
# keyboard to its type combo box, which keeps its arrow keys; a click inside the card, far from
# every corner, gives it to the canvas.
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool mousemove --window "$main" 620 400 click 1
sleep 0.3
xdotool key Right
sleep 0.3
shown=$(key_until ctrl+s '^提示$' '^另存为PDF$') || fail "Ctrl+S did nothing after the step"
[ "$shown" = '^提示$' ] || fail "no question after a corner was moved"
box=$(wait_window '^提示$')
xdotool windowfocus --sync "$box" key Escape 2>/dev/null
for _ in $(seq 1 30); do [ "$(count_windows '^提示$')" = 0 ] && break; sleep 0.1; done
[ "$(count_windows '^提示$')" = 0 ] || fail "Escape did not close the question"
sleep 1
[ "$(count_windows '^另存为PDF$')" = 0 ] || fail "the save went on after the question was closed"

key_until ctrl+s '^提示$' >/dev/null || fail "no question the second time"
box=$(wait_window '^提示$')
xdotool windowfocus --sync "$box" key Return 2>/dev/null  # 裁剪并继续
save_as "$runtime/moved.pdf"
# The moved corner shifts one edge by about a pixel.
"$measure" "$runtime/moved.pdf" 85.5 53.9 4 || fail "the card cropped after the question is not 1:1"

"$closer" "$main"
wait "$program"
rc=$?
[ "$rc" = 0 ] || fail "closing the window ended the program with $rc"
echo "identity auto-crop process test: ok"
