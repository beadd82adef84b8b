#!/usr/bin/env bash
# Draws Plenvor's icon: an A4 sheet with a folded corner, cut in two halves by a dashed line,
# with a document in each half. Writes OUT/Plenvor.svg, OUT/icons/SIZE.png for every size the
# menus and the window use, and OUT/Plenvor.ico (OUT is resources/ unless given). The output is
# the same byte for byte on every run, so the committed files can be checked against a fresh run.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-resources}
sizes=(16 24 32 48 64 128 256)
mkdir -p "$out/icons"

# Drawn on a 256-unit square where 16 units are one pixel of the 16 px icon: the outline, the
# fold, the cut line and the documents sit on that pixel grid, so the smallest icon stays sharp.
# Outline strokes are 16 units wide and centred on half pixels for the same reason.
cat >"$out/Plenvor.svg" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Plenvor</title>
  <path d="M40 8 H168 L216 56 V248 H40 Z" fill="#ffffff" stroke="#37474f" stroke-width="16"
        stroke-linejoin="round"/>
  <path d="M168 8 V56 H216 Z" fill="#b0bec5" stroke="#37474f" stroke-width="16"
        stroke-linejoin="round"/>
  <rect x="64" y="80" width="128" height="48" rx="8" fill="#1c6fd1"/>
  <rect x="80" y="96" width="64" height="16" fill="#ffffff"/>
  <path d="M48 152 H208" stroke="#90a4ae" stroke-width="16" stroke-dasharray="16 16"/>
  <rect x="64" y="176" width="128" height="48" rx="8" fill="#1c6fd1"/>
  <rect x="80" y="192" width="64" height="16" fill="#ffffff"/>
</svg>
EOF

pngs=()
for s in "${sizes[@]}"; do
  rsvg-convert --format png --width "$s" --height "$s" --dpi-x 96 --dpi-y 96 \
    --output "$out/icons/$s.png" "$out/Plenvor.svg"
  pngs+=("$out/icons/$s.png")
done

# The sizes below 256 as 32-bit bitmaps, which every Windows version reads; 256 stays PNG
# (with its alpha channel), as Windows expects for that size.
icotool --create --bit-depth=32 --alpha-threshold=127 --output "$out/Plenvor.ico" \
  "${pngs[@]:0:${#pngs[@]}-1}" --raw="$out/icons/256.png"
