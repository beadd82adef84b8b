#!/usr/bin/env bash
# Configures and builds everything into build/ (binaries in build/bin/). Installing what is
# missing is scripts/setup.sh's, which run.sh and test.sh call first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
