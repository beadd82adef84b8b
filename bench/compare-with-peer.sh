#!/usr/bin/env bash
# Times plenvor-compose against the peer pipeline on the peer's tasks, side by side, and prints
# the median wall time and peak memory of each with their ratios.
#
#   bench/compare-with-peer.sh [--cpus LIST] DATA_DIR [RUNS] [TASKS]
#
# DATA_DIR holds the peer's inputs (gen_inputs.py --out DATA_DIR). RUNS defaults to 3; TASKS to
# "T1 T2 T3 T4". With --cpus, both programs run pinned to LIST (taskset -c LIST, e.g. 9,10),
# which makes runs on a shared or larger machine repeatable. The peer needs python3-pil python3-fitz python3-numpy (Debian); the runs
# alternate peer and Plenvor so that both see the same machine state.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pin=()
if [[ ${1:-} == --cpus ]]; then
  pin=(taskset -c "${2:?--cpus needs a CPU list}")
  shift 2
fi
data=${1:?usage: compare-with-peer.sh [--cpus LIST] DATA_DIR [RUNS] [TASKS]}
runs=${2:-3}
tasks=${3:-T1 T2 T3 T4}
peer=${PEER:-$here/../shared/bench/peer_pipeline.py}
compose=$here/build/bin/plenvor-compose
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

task_args() {  # task -> subcommand, options and files
  case $1 in
    T1) echo invoice --mode multi "$data"/inv_png/*.png ;;
    T2) echo invoice --mode multi "$data"/inv_pdf/*.pdf ;;
    T3) echo ticket --mode four "$data"/ticket/*.jpg ;;
    T4) echo id --mode multi --watermark 仅供XX使用 "$data"/id/*.jpg ;;
  esac
}

measure() {  # label command... -> "seconds kilobytes"
  /usr/bin/time -f '%e %M' -o "$out/time" "${pin[@]}" "$@" >/dev/null 2>"$out/stderr" ||
    { echo "failed: $*" >&2; cat "$out/stderr" >&2; exit 1; }
  cat "$out/time"
}

range() { sort -g | awk 'NR==1 {lo=$1} {hi=$1} END {printf "%s-%s", lo, hi}'; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

[[ ${#pin[@]} -gt 0 ]] && echo "both pinned: ${pin[*]}"
printf '%-4s %10s %10s %8s %10s %10s %8s\n' task peer_s ours_s speedup peer_MB ours_MB mem
for task in $tasks; do
  read -r -a args <<<"$(task_args "$task")"
  cmd=${args[0]}; rest=("${args[@]:1}")
  : >"$out/peer"; : >"$out/ours"
  for _ in $(seq "$runs"); do
    measure /usr/bin/python3 "$peer" "$cmd" -o "$out/peer.pdf" "${rest[@]}" >>"$out/peer"
    measure "$compose" "$cmd" -o "$out/ours.pdf" "${rest[@]}" >>"$out/ours"
  done
  pt=$(cut -d' ' -f1 "$out/peer" | median); ot=$(cut -d' ' -f1 "$out/ours" | median)
  pm=$(cut -d' ' -f2 "$out/peer" | median); om=$(cut -d' ' -f2 "$out/ours" | median)
  printf '%-4s %10.2f %10.2f %7.1fx %10.0f %10.0f %7.2fx   s: peer %s ours %s; pdf %s vs %s bytes\n' \
    "$task" "$pt" "$ot" "$(echo "$pt / $ot" | bc -l)" "$(echo "$pm / 1024" | bc -l)" \
    "$(echo "$om / 1024" | bc -l)" "$(echo "$om / $pm" | bc -l)" \
    "$(cut -d' ' -f1 "$out/peer" | range)" "$(cut -d' ' -f1 "$out/ours" | range)" \
    "$(stat -c %s "$out/peer.pdf")" "$(stat -c %s "$out/ours.pdf")"
done
