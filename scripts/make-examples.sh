#!/usr/bin/env bash
# Regenerates the synthetic sample documents in examples/: invoices, train tickets and ID-card
# photos with made-up content (no real personal data). Needs ImageMagick and a CJK font.
set -euo pipefail
cd "$(dirname "$0")/.."
IM=/usr/bin/convert
font=$(fc-match -f '%{file}' 'sans-serif:lang=zh-cn')
out=examples
mkdir -p "$out/invoices" "$out/tickets" "$out/id"

# An invoice scanned at 300 dpi: 240 x 140 mm, a red title, a ruled table, a seal.
invoice() {  # file number amount
  $IM -size 2835x1654 xc:'#fdfcf7' -font "$font" \
    -fill '#b03030' -pointsize 90 -annotate +980+190 '电子发票（普通发票）' \
    -stroke '#b03030' -strokewidth 4 -fill none -draw 'rectangle 120,300 2715,1500' \
    -draw 'line 120,560 2715,560' -draw 'line 120,1240 2715,1240' -draw 'line 900,560 900,1240' \
    -stroke none -fill '#222222' -pointsize 48 \
    -annotate +160+400 "发票号码：2026$2" -annotate +160+480 '购买方：示例科技有限公司' \
    -annotate +160+700 '项目名称' -annotate +960+700 '*信息技术服务*软件维护费' \
    -annotate +160+1380 "价税合计（小写）：¥$3" \
    -stroke '#d01010' -strokewidth 8 -fill none -draw 'circle 2400,1380 2400,1230' \
    -stroke none -fill '#d01010' -pointsize 40 -annotate +2290+1395 '发票专用章' \
    -blur 0x0.6 -depth 8 -density 300 -units PixelsPerInch "$1"
}
invoice "$out/invoices/发票-001.png" 00000101 1280.00
invoice "$out/invoices/发票-002.jpg" 00000102 356.50
invoice "$out/invoices/发票 003 scan.png" 00000103 99.00

# Train tickets photographed: 2000 x 1260, pale blue paper.
for i in 1 2 3 4 5; do
  $IM -size 2000x1260 xc:'#dcebf5' -font "$font" -fill '#1a3a5a' \
    -pointsize 110 -annotate +180+330 "北京南  G10$i  上海虹桥" \
    -pointsize 64 -annotate +180+520 "2026年12月1${i}日 08:0${i}开   0${i}车0${i}A号" \
    -annotate +180+660 "¥553.0元   二等座" -annotate +180+900 '仅供报销使用' \
    -blur 0x0.8 -quality 85 "$out/tickets/车票-0$i.jpg"
done

# ID-card photos: a card (about 1760 x 1110 px) lying tilted on a grey desk, 4000 x 3000.
card() {  # file side-text
  $IM -size 1760x1110 xc:'#eef3f6' -font "$font" -fill '#203040' -pointsize 72 \
    -annotate +90+180 "$2" -pointsize 56 -annotate +90+330 '姓名  张三（示例）' \
    -annotate +90+450 '性别  男    民族  汉' -annotate +90+570 '出生  1990年1月1日' \
    -annotate +90+690 '住址  示例省示例市示例路1号' -annotate +90+960 '公民身份号码  000000199001010000' \
    -fill '#c8d2da' -draw 'rectangle 1250,230 1650,760' \
    -bordercolor '#eef3f6' -border 0 -background '#7a7a78' -rotate 4 \
    -gravity center -extent 4000x3000 -blur 0x1 -quality 85 "$1"
}
card "$out/id/身份证-正面.jpg" '居民身份证（样例）'
card "$out/id/身份证-反面.jpg" '签发机关  示例市公安局'

# A vector e-invoice PDF with a stamp annotation (drawn from its appearance stream).
python3 scripts/make-example-pdf.py "$out/invoices/发票-004.pdf"

# Its OFD twin, with the seal as a PNG picture inside a signature: the PDF stamp redrawn at
# 300 dpi (110 pt square) on a transparent ground.
seal=$(mktemp --suffix=.png)
trap 'rm -f "$seal"' EXIT
$IM -size 458x458 xc:none -stroke '#d10f0f' -strokewidth 12.5 -fill none \
  -draw 'circle 229,229 229,21' -stroke none -fill '#d10f0f' \
  -font "$(fc-match -f '%{file}' 'Helvetica')" -pointsize 10 -density 300 -annotate +104+242 'INVOICE SEAL' \
  -define png:exclude-chunks=date,time "PNG32:$seal"
python3 scripts/make-example-ofd.py "$out/invoices/发票-004.ofd" "$seal"
