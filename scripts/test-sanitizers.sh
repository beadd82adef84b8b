#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow
# included) into build-san/ and runs them; any report fails the run. Optimised at -O1 and only
# what the tests under tests/ need is built (Ninja's folder target), to keep the second build
# cheap. Window tests run offscreen; the CUPS, Wine and package tests (labels cups, wine,
# windows, package) and those under Xvfb stay with the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$PWD
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DPLENVOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-san -j "$(nproc)" --target tests/all

supp=$PWD/scripts/sanitizer-suppressions
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
ctest --test-dir build-san --output-on-failure --timeout 1800 -j "$(nproc)" \
  -LE "cups|wine|windows|package" -E "^app\.(window|quit|id_autocrop|small_screen|list)_process$" "$@"
