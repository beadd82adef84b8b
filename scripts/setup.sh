#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Plenvor need.
# Quick no-op when everything is already there. Run as root (or with sudo available).
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
  # MuPDF ships static libraries only; its dependencies must be installed beside it
  libmupdf-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev libmujs-dev
  libjpeg-dev zlib1g-dev libpng-dev libdeflate-dev
  libfreetype-dev libfontconfig-dev fonts-noto-cjk
  libcups2-dev
  # corner detection of identity documents: core and imgproc only
  libopencv-imgproc-dev
  # QR codes of invoices and tickets
  libzxing-dev
  # tests and benchmarks
  libgtest-dev libbenchmark-dev poppler-utils clang-format
  cups cups-client cups-filters
  g++-mingw-w64-x86-64-posix wine64
  xvfb xauth x11-utils xdotool libx11-dev imagemagick ghostscript time bc
  # a tray host and a small window manager for the runs of the real window
  trayer openbox
  # the icon, the menu entry, the manual pages and the Debian package
  librsvg2-bin icoutils desktop-file-utils appstream groff-base file dpkg-dev lintian
  # formatting check, and the fuzz harnesses (clang with libFuzzer and the sanitizers)
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
