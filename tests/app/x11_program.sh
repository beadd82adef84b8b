# shellcheck shell=bash
# Sourced by the tests that run the real program on the X server in DISPLAY: a private runtime
# and settings folder in `runtime`, removed with every copy still running when the test ends;
# finding and counting windows by their title; and `fail`, which reports the files a test names
# in `report_files`, its background jobs and the visible windows.

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime  # a lock of our own, whatever else runs on this machine
export XDG_CONFIG_HOME=$runtime/config  # and settings of our own, never the user's

cleanup() {
    # Only copies of ours that are still running: finished ones may have had their ids reused.
    local left
    left=$(jobs -p)
    [ -n "$left" ] && kill -9 $left 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

# The files (glob patterns under $runtime) whose text a failure's report shows.
report_files=()

fail() {
    echo "FAIL: $*"
    local pattern file
    for pattern in "${report_files[@]}"; do
        for file in $pattern; do
            [ -s "$file" ] && { echo "--- $(basename "$file"):"; cat "$file"; }
        done
    done
    jobs -l
    print_visible_windows
    exit 1
}

count_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }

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
