#!/usr/bin/env python3
"""Writes a one-page vector invoice PDF (210 x 148 mm) with a red stamp annotation.

Hand-written PDF objects, so it needs nothing beyond Python; the stamp lives in an annotation,
as seals on electronic invoices often do, so renderers must draw annotations to show it."""
import sys

W, H = 595.28, 419.53  # 210 x 148 mm in points
content = b"""
0.1 0.1 0.1 rg 0.69 0.19 0.19 RG 1.2 w
30 30 535.28 320 re S 30 250 m 565.28 250 l S 30 110 m 565.28 110 l S 200 110 m 200 250 l S
BT /F1 22 Tf 0.69 0.19 0.19 rg 180 370 Td (ELECTRONIC INVOICE) Tj ET
BT /F1 11 Tf 0.1 0.1 0.1 rg 40 320 Td (No. 202600000104) Tj 0 -18 Td (Buyer: Example Tech Ltd.) Tj ET
BT /F1 11 Tf 40 180 Td (Software maintenance) Tj 170 0 Td (1 x 2,400.00) Tj ET
BT /F1 12 Tf 40 70 Td (Total: CNY 2,400.00) Tj ET
"""
stamp = b"""
0.82 0.06 0.06 RG 3 w 50 0 m 50 27.6 27.6 50 0 50 c -27.6 50 -50 27.6 -50 0 c
-50 -27.6 -27.6 -50 0 -50 c 27.6 -50 50 -27.6 50 0 c S
BT /F1 10 Tf 0.82 0.06 0.06 rg -30 -3 Td (INVOICE SEAL) Tj ET
"""
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Contents 4 0 R "
    b"/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>" % (W, H),
    b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    b"<< /Type /Annot /Subtype /Stamp /Rect [440 50 550 160] /F 4 /AP << /N 7 0 R >> >>",
    b"<< /Type /XObject /Subtype /Form /BBox [-55 -55 55 55] /Matrix [1 0 0 1 0 0] "
    b"/Resources << /Font << /F1 5 0 R >> >> /Length %d >>\nstream\n%s\nendstream"
    % (len(stamp), stamp),
]
out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, start=1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
with open(sys.argv[1], "wb") as f:
    f.write(out)
