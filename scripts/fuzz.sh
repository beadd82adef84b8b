#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-fuzz/) and runs each for SECONDS (default 30), one after the other. The corpus of each
# grows in build-fuzz/corpus/NAME from seeds made by make-fuzz-seeds.sh, with the tokens of
# fuzz/NAME.dict when there is one; crashing inputs land in build-fuzz/artifacts/. Exits
# non-zero when any harness finds a fault.
#
# Usage: fuzz.sh [SECONDS] [HARNESS...]     e.g. fuzz.sh 1800 png jpeg
# FUZZ_RUNS=N also stops each harness after N executions. A unit may take up to two minutes:
# a valid file whose image is near the pixel limit (a PDF page of 170 megapixels, say) takes that
# long under the sanitizers, and is not a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

bash scripts/setup.sh
export CCACHE_BASEDIR=$PWD
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DPLENVOR_BUILD_TESTS=OFF -DPLENVOR_BUILD_BENCH=OFF -DPLENVOR_BUILD_FUZZERS=ON >/dev/null

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(png libpng jpeg qt_image pdf ofd invoice_fields)
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
nice -n 10 cmake --build build-fuzz -j 2 --target "${targets[@]}"

seeds=build-fuzz/seeds
rm -rf "$seeds"
bash scripts/make-fuzz-seeds.sh "$seeds" >/dev/null
mkdir -p build-fuzz/artifacts

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:handle_abort=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitizer-suppressions/lsan.supp
export QT_QPA_PLATFORM=offscreen
failed=()
for h in "${harnesses[@]}"; do
  corpus=build-fuzz/corpus/$h
  mkdir -p "$corpus"
  log=build-fuzz/fuzz_$h.log
  echo "fuzz: $h for ${seconds}s" >&2
  dict=()
  [ -f fuzz/"$h".dict ] && dict=(-dict=fuzz/"$h".dict)
  if nice -n 15 build-fuzz/bin/fuzz_"$h" "$corpus" "$seeds/$h" -max_total_time="$seconds" \
      "${dict[@]}" ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} -timeout=120 -rss_limit_mb=2560 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$h"- >"$log" 2>&1; then
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:" "$log" | tail -3 >&2
  else
    failed+=("$h")
    tail -40 "$log" >&2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found by ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
