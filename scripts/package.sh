#!/usr/bin/env bash
# Builds the Debian package dist/plenvor_<version>_amd64.deb from a clean Release build in
# build-package/ (no tests, no benchmarks, installed under /usr). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPLENVOR_BUILD_TESTS=OFF -DPLENVOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
rm -rf dist/_CPack_Packages
cpack --config build-package/CPackConfig.cmake -B dist
rm -rf dist/_CPack_Packages  # CPack's staging tree
ls -l dist/*.deb
