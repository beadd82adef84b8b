#!/usr/bin/env bash
# Runs the real program on the X server in DISPLAY (ctest starts a private Xvfb) with four
# invoice files, two of which repeat the first. The box about the copies is closed keeping
# them; the two copies are chosen in the list with the keyboard (Home, Down, Shift+Down) and
# removed with Delete; the list's CSV export ("清 单", "导出 CSV") then shows the two invoices
# left and no duplicate. Ctrl+Z brings the copies back, marked as copies again; a drag of the
# first row to the end makes the next copy the one counted.
# Usage: list_process_test.sh PLENVOR X11_CLOSE_WINDOW WRITE_SAMPLE_INVOICES
set -u
exe=$1
closer=$2
write_invoices=$3
. "$(dirname "$0")/x11_program.sh"
report_files=("$runtime/plenvor.log" "$runtime/*.csv")
wait_gone() {
    for _ in $(seq 1 30); do [ "$(count_windows "$1")" = 0 ] && return 0; sleep 0.1; done
    return 1
}
# A click on the list below its rows gives it the keyboard, and chooses no row.
focus_list() {
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool mousemove --window "$main" 150 330 click 1
    sleep 0.3
}
# Opens the list's table through "清 单", the first button after the list in the focus chain:
# Tab goes on from the list, and Space on a check box on the way is pressed again to undo it.
open_table() {
    focus_list
    for _ in 1 2 3 4 5; do
        xdotool key Tab space
        for _ in $(seq 1 10); do
            [ "$(count_windows '^PDF发票/图片清单$')" != 0 ] && return 0
            sleep 0.1
        done
        xdotool key space
    done
    return 1
}
# The list's table exported as CSV into $1; the box that follows and the table are closed again.
export_list() {
    open_table || fail "清 单 showed no table"
    local table dialog done
    table=$(wait_window '^PDF发票/图片清单$') || fail "清 单 showed no table"
    xdotool windowfocus --sync "$table" key Return 2>/dev/null  # 导出 CSV, the default button
    dialog=$(wait_window '^导出 CSV$') || fail "导出 CSV showed no save dialog"
    sleep 0.3
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key ctrl+a
    xdotool type --delay 2 "$1"
    xdotool key Return
    done=$(wait_window '^成功$') || fail "no 成功 box after exporting $1"
    "$closer" "$done"
    wait_gone '^成功$' || fail "the 成功 box stayed"
    "$closer" "$table"
    wait_gone '^PDF发票/图片清单$' || fail "the table stayed open"
    [ -s "$1" ] || fail "$1 was not written"
}
# Data rows of a CSV export (the header and the byte order mark left out).
data_rows() { tail -n +2 "$1" | tr -d '\r'; }

mkdir "$runtime/files"
"$write_invoices" "$runtime/files" || fail "the sample invoices could not be written"
cd "$runtime/files" || fail "no folder for the files"
"$exe" a.pdf b.ofd a.ofd a-photo.jpg 2>"$runtime/plenvor.log" &
program=$!
main=$(wait_window '^Plenvor v2\.0$') || fail "the main window did not appear"
box=$(wait_window '^重复的发票$') || fail "no box about the copies"
xdotool windowfocus --sync "$box" key Escape 2>/dev/null  # keep them for now
wait_gone '^重复的发票$' || fail "Escape did not close the box about the copies"

# Rows 3 and 4 are the copies.
focus_list
xdotool key Home Down Down shift+Down
sleep 0.2
xdotool key Delete
sleep 0.3
export_list "$runtime/after-remove.csv"
rows=$(data_rows "$runtime/after-remove.csv")
[ "$(echo "$rows" | wc -l)" = 2 ] || fail "not two invoices left after removing the copies"
echo "$rows" | grep -q '^1,a.pdf,' || fail "a.pdf is not the first row left"
echo "$rows" | grep -q '^2,b.ofd,' || fail "b.ofd is not the second row left"
echo "$rows" | grep -q 'a.ofd\|a-photo.jpg' && fail "a copy is still in the list"

# Ctrl+Z on the tab: the copies are back at their rows, marked as repeating a.pdf.
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key ctrl+z
sleep 0.3
export_list "$runtime/after-undo.csv"
rows=$(data_rows "$runtime/after-undo.csv")
[ "$(echo "$rows" | wc -l)" = 4 ] || fail "Ctrl+Z did not bring the two copies back"
echo "$rows" | grep '^3,a.ofd,' | grep -q ',a.pdf,' || fail "a.ofd is not back as a copy of a.pdf"
echo "$rows" | grep '^4,a-photo.jpg,' | grep -q ',a.pdf,' ||
    fail "a-photo.jpg is not back as a copy of a.pdf"

# A real drag: a.pdf, the first row, pressed and dragged below the last row. The invoice that
# now comes first, a.ofd, is the one counted, and a.pdf its copy.
focus_list
xdotool mousemove --window "$main" 100 97 mousedown 1
for y in 105 120 160 220 280 330; do
    sleep 0.1
    xdotool mousemove --window "$main" 100 "$y"
done
sleep 0.3
xdotool mouseup 1
sleep 0.3
export_list "$runtime/after-drag.csv"
rows=$(data_rows "$runtime/after-drag.csv")
echo "$rows" | grep -q '^1,b.ofd,' || fail "the drag did not move a.pdf from the top"
echo "$rows" | grep '^4,a.pdf,' | grep -q ',a.ofd,' || fail "a.pdf is not last, a copy of a.ofd"
echo "$rows" | grep '^2,a.ofd,' | grep -q ',a.pdf,' && fail "a.ofd is still marked as a copy"

"$closer" "$main"
wait "$program"
rc=$?
[ "$rc" = 0 ] || fail "closing the window ended the program with $rc"
echo "invoice list process test: ok"
