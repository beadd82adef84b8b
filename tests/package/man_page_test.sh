#!/usr/bin/env bash
# The manual page of plenvor-compose formats without a groff warning and names every command,
# option and value of the usage text, so that a new option cannot be left out of it.
set -euo pipefail
compose=$1 res=$2
page=$res/plenvor-compose.1
status=0
for p in "$page" "$res/plenvor.1"; do
  warnings=$(groff -k -man -Tutf8 -ww -z "$p" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$p: $warnings" >&2
    status=1
  fi
done
usage=$("$compose" --help)
# Options (-o, --png-dir, ...) as groff source writes them: every dash escaped.
for opt in $(grep -oE -- '(^|[ [])--?[a-z][a-z-]*' <<<"$usage" | tr -d ' [' | sort -u); do
  grep -qF -- "${opt//-/\\-}" "$page" || { echo "option $opt is not in $page" >&2; status=1; }
done
# Commands and the values of --mode, --turn and --type.
words=$(grep -oE 'plenvor-compose [a-z]+' <<<"$usage" | cut -d' ' -f2)
words+=" $(grep -oE '(--mode|--turn|--type) [^] ]+' <<<"$usage" | cut -d' ' -f2 | tr '|' ' ')"
for w in $words; do
  grep -qw -- "$w" "$page" || { echo "'$w' is not in $page" >&2; status=1; }
done
[ $status -eq 0 ] && echo "manual pages format cleanly and cover the usage text"
exit $status
