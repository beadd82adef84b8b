# shellcheck shell=bash
# Sourced by the Wine tests. Finds Wine, gives a test a fresh Wine prefix in a work folder that
# is removed (with the prefix's wineserver stopped) however the test ends, and runs the test's
# inner half against a private CUPS scheduler.

# Sets `wine` to Wine's 64-bit loader; fails when Wine is not installed.
find_wine() {
  wine=$(command -v wine64 || true)
  [ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; }
  [ -n "$wine" ]
}

# Makes the work folder (named from TEMPLATE, for mktemp), sets `work`, exports the Wine
# prefix inside it, and cleans up on exit.
start_wine_session() {
  work=$(mktemp -d "$1")
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINE="$wine"
  wineserver=$(dirname "$wine")/wineserver
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
  trap end_wine_session EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

end_wine_session() {
  local rc=$?
  [ -n "$wineserver" ] && [ -d "$WINEPREFIX" ] && "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
  exit $rc
}

# Runs "SCRIPT --inner" under a private CUPS scheduler (the caller sets `root`, the repository's
# top folder), given the scheduler's OPTIONS; sets `rc` to its exit status.
#   run_inner_with_cupsd SCRIPT [OPTIONS...]
run_inner_with_cupsd() {
  set +e
  "$root/scripts/with-private-cupsd.sh" "${@:2}" "$1" --inner
  rc=$?
  set -e
}
