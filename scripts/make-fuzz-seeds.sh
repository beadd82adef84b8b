#!/usr/bin/env bash
# Writes the seed corpora of the fuzz harnesses: small valid files of every kind each import
# route reads, one folder per harness. Usage: make-fuzz-seeds.sh OUT_DIR
set -euo pipefail
out=${1:?usage: make-fuzz-seeds.sh OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"/{png,libpng,jpeg,qt_image,pdf,ofd,invoice_fields}
cd "$out"

# A small picture with edges, a gradient and a few colours, so every codec has real work.
src=source.ppm
convert -size 24x16 gradient:red-blue \( -size 24x16 xc:none -fill white -draw "rectangle 6,4 17,11" \) \
  -composite -depth 8 "$src"

# The PNG fast path: 8-bit RGB and RGBA, not interlaced, one and several IDAT chunks.
convert "$src" -define png:color-type=2 png/rgb.png
convert "$src" -alpha set -channel A -evaluate set 60% +channel -define png:color-type=6 png/rgba.png
convert "$src" -define png:color-type=2 -define png:compression-level=0 png/rgb-stored.png
convert -seed 1 -size 40x30 plasma:fractal -depth 8 png24:png/rgb-noise.png

# libpng: every other layout.
convert "$src" -colors 16 -define png:color-type=3 libpng/palette.png
convert "$src" -colorspace gray -define png:color-type=0 -depth 8 libpng/grey.png
convert "$src" -colorspace gray -depth 1 -define png:color-type=0 -define png:bit-depth=1 libpng/grey1.png
convert "$src" -colorspace gray -alpha set -define png:color-type=4 libpng/grey-alpha.png
convert "$src" -depth 16 png48:libpng/rgb16.png
convert "$src" -interlace PNG -define png:color-type=2 libpng/interlaced.png
convert "$src" -transparent white -colors 8 -define png:color-type=3 libpng/palette-trns.png

# JPEG: baseline, progressive, grey, 4:2:0, restart markers, CMYK.
convert "$src" -quality 80 jpeg/baseline.jpg
convert "$src" -interlace JPEG -quality 70 jpeg/progressive.jpg
convert "$src" -colorspace gray -quality 80 jpeg/grey.jpg
convert "$src" -sampling-factor 2x2 -quality 60 jpeg/subsampled.jpg
convert "$src" -define jpeg:restart-interval=1 -quality 80 jpeg/restart.jpg
convert "$src" -colorspace cmyk -quality 80 jpeg/cmyk.jpg

# Through Qt: BMP (24-bit, palette, RLE, bit fields, top-down, OS/2), GIF, TIFF, WebP.
convert "$src" -type truecolor bmp3:qt_image/rgb24.bmp
convert "$src" -colors 16 -type palette bmp3:qt_image/palette4.bmp
convert "$src" -colors 16 -type palette -compress RLE bmp3:qt_image/rle8.bmp
convert "$src" -alpha set bmp:qt_image/argb32.bmp
convert "$src" -type truecolor bmp2:qt_image/os2.bmp
convert "$src" -colors 32 qt_image/still.gif
convert "$src" \( "$src" -negate \) -colors 16 -loop 0 qt_image/animated.gif
convert "$src" -compress none qt_image/plain.tif
convert "$src" -compress lzw qt_image/lzw.tif
convert "$src" -compress zip qt_image/deflate.tif
convert "$src" -compress rle qt_image/packbits.tif
convert "$src" -quality 70 qt_image/lossy.webp
convert "$src" -define webp:lossless=true qt_image/lossless.webp

# PDF: hand-written pages (plain, compressed content, an image, an annotation) and the example.
python3 "$here/make-fuzz-pdf-seeds.py" pdf
python3 "$here/make-example-pdf.py" pdf/invoice.pdf

# OFD: small packages stored uncompressed, one per part of the reader, and the example invoice.
python3 "$here/make-fuzz-ofd-seeds.py" ofd "$here/../examples/invoices/发票-004.ofd"
rm -f "$src"

# Invoice fields: a payload of each layout, and the labelled lines of a page's text.
printf '01,10,044031900111,12345678,1000.00,20240115,12345678901234567890,8C3A,' >invoice_fields/old-vat.txt
printf '01,32,,24312000000012345678,1130.00,20240301,,B7F2' >invoice_fields/digital.txt
printf '01,10,24119100000012345678,553.00,2024-05-08,5D0E' >invoice_fields/railway.txt
printf '发票号码：24312000000012345678\n开票日期：2024年03月01日\n购买方 名称：甲公司 销售方 名称：乙公司\n合 计 ¥1,000.00 ¥130.00\n价税合计（大写）壹仟壹佰叁拾圆整（小写）¥1,130.00\n' >invoice_fields/text.txt
