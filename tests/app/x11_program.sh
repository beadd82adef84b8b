# shellcheck shell=bash
# Sourced by the tests that run the real program on the X server in DISPLAY: a private runtime
# and settings folder in `runtime`, finding a window by its title, and the visible windows for a
# failure's report.

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime  # a lock of our own, whatever else runs on this machine
export XDG_CONFIG_HOME=$runtime/config  # and settings of our own, never the user's

# Prints the id of the first visible window whose title matches, waiting up to 20 s.
wait_window() {
    local id
    for _ in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

print_visible_windows() {
    echo "visible windows:"
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  $w $(xdotool getwindowname "$w" 2>/dev/null)"
    done
}
