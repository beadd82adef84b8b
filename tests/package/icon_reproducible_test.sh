#!/usr/bin/env bash
# Runs scripts/make-icon.sh into an empty folder and compares every file it writes with the
# committed one, byte for byte; a file written but not committed (or the reverse) fails too.
set -euo pipefail
src=$1 out=$2
rm -rf "$out"
bash "$src/scripts/make-icon.sh" "$out"
written=$(cd "$out" && find . -type f | sort)
committed=$(cd "$src/resources" && find . -type f \( -name 'Plenvor.*' -o -path './icons/*' \) |
  sort)
if [ "$written" != "$committed" ]; then
  diff <(echo "$committed") <(echo "$written") || true
  echo "the script writes other files than those committed (< committed, > written)" >&2
  exit 1
fi
status=0
for f in $written; do
  cmp "$src/resources/$f" "$out/$f" || status=1
done
[ $status -eq 0 ] && echo "$(echo "$written" | wc -l) icon files identical"
exit $status
