#!/usr/bin/env bash
# The real program on a laptop's 1366 x 768 screen under a window manager (openbox), with a
# panel along the bottom (trayer, which reserves its strip of the screen): the framed window
# lies within the free area above the panel, as wide as ever and as tall as that area holds.
# A window then left larger on a taller or a wider screen, whose size and place the program
# remembers, comes back within the laptop's free area too. Each screen is a private Xvfb.
# Usage: small_screen_process_test.sh PLENVOR X11_CLOSE_WINDOW
set -u
exe=$1
closer=$2
for tool in Xvfb openbox trayer xdotool xprop xwininfo; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
. "$(dirname "$0")/x11_program.sh"
report_files=("$runtime/copy.log")

# Starts a private X server of the given size with openbox, and with a 32-pixel panel along
# the bottom when asked; waits until the window manager says what is free.
start_screen() {
    local size=$1 panel=$2
    rm -f "$runtime/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$runtime/display" \
        2>/dev/null &
    server=$!
    for _ in $(seq 1 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
    [ -s "$runtime/display" ] || fail "Xvfb did not start"
    export DISPLAY=:$(cat "$runtime/display")
    openbox >/dev/null 2>&1 &
    wm=$!
    # The panel's strip is reserved by the window manager, so the panel starts once it runs;
    # on a busy machine a panel started in the same instant was sometimes never counted.
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    bar=
    local want=${size#*x}
    [ "$panel" = panel ] && want=$((want - 32))
    for _ in 1 2 3; do
        if [ "$panel" = panel ] && [ -z "$bar" ]; then
            trayer --edge bottom --align left --SetDockType true --SetPartialStrut true \
                --widthtype percent --width 100 --heighttype pixel --height 32 \
                --transparent false >/dev/null 2>&1 &
            bar=$!
        fi
        for _ in $(seq 1 100); do
            work=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | cut -d, -f1-4 | tr -d ' ')
            [ -n "$work" ] && [ "$(echo "$work" | cut -d, -f4)" = "$want" ] && return 0
            sleep 0.1
        done
        # Not counted within 10 s: start the panel again.
        [ -n "$bar" ] && { kill $bar 2>/dev/null; wait $bar 2>/dev/null; bar=; }
    done
    fail "the free area of the $size screen never became ${want} pixels tall ($work)"
}

stop_screen() {
    kill $bar $wm 2>/dev/null
    kill $server
    wait 2>/dev/null
}

start_copy() {
    "$exe" 2>"$runtime/copy.log" &
    pid=$!
    main=$(wait_window '^Plenvor v2\.0$') || fail "the main window did not appear"
}

quit_copy() {
    "$closer" "$main"
    wait "$pid"
    local rc=$?
    [ "$rc" = 0 ] || fail "closing the window ended the program with $rc"
}

# Sets x y w h (the client area on the screen) and l r t b (the frame around it).
read_window() {
    eval "$(xwininfo -id "$main" | awk '
        /Absolute upper-left X/ { print "x=" $NF } /Absolute upper-left Y/ { print "y=" $NF }
        /Width:/ { print "w=" $NF } /Height:/ { print "h=" $NF }')"
    read -r l r t b < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
}

# Waits up to 5 s for the framed window to lie within the free area.
expect_within_free_area() {
    local wx wy ww wh
    IFS=, read -r wx wy ww wh <<<"$work"
    for _ in $(seq 1 50); do
        read_window
        if [ -n "${b:-}" ] && [ $((x - l)) -ge "$wx" ] && [ $((y - t)) -ge "$wy" ] &&
            [ $((x + w + r)) -le $((wx + ww)) ] && [ $((y + h + b)) -le $((wy + wh)) ]; then
            echo "$1: frame $((x - l)),$((y - t)) $((w + l + r)) x $((h + t + b)) in $work"
            return 0
        fi
        sleep 0.1
    done
    fail "$1: the window's frame ($((x - l)),$((y - t)) $((w + l + r)) x $((h + t + b))) is not within the free area ($work)"
}

start_screen 1366x768 panel
start_copy
expect_within_free_area "first start"
[ "$w" = 900 ] || fail "first start: the window is $w pixels wide, not 900"
[ $((h + t + b)) -ge $(($(echo "$work" | cut -d, -f4) - 2)) ] ||
    fail "first start: the window is $h pixels tall, less than the free area holds"
quit_copy
stop_screen

# Left larger elsewhere: on a screen as wide (Qt restores a size kept there, shrunk to this
# screen's free area) and on a much wider one (Qt drops what it kept there).
enlarge_on() {
    start_screen "$1" nopanel
    start_copy
    xdotool windowsize "$main" "$2" "$3" windowmove "$main" 60 40
    sleep 0.5
    read_window
    [ "$w" = "$2" ] && [ "$h" = "$3" ] || fail "the window could not be made $2 x $3 on $1"
    quit_copy
    stop_screen
    grep -rqs geometry "$XDG_CONFIG_HOME" || fail "the window's size was not remembered"
}

enlarge_on 1366x1024 1000 950
start_screen 1366x768 panel
start_copy
expect_within_free_area "after 1000 x 950 on a 1366 x 1024 screen"
[ "$w" = 1000 ] || fail "the remembered width 1000 came back as $w"
quit_copy
stop_screen

enlarge_on 1920x1080 1500 1000
start_screen 1366x768 panel
start_copy
expect_within_free_area "after 1500 x 1000 on a 1920 x 1080 screen"
quit_copy
stop_screen
echo "PASS: within the free area of 1366 x 768 at first start and after larger sizes were kept"
