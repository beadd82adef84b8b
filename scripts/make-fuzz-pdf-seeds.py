#!/usr/bin/env python3
"""Writes small one-page PDFs into the folder given: plain drawing, a Flate-compressed content
stream, an RGB image, a rotated page with a stamp annotation, and a cross-reference stream."""
import os
import sys
import zlib


def pdf(objects, xref_stream=False):
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    if xref_stream:
        n = len(objects) + 2
        rows = b"\x00\x00\x00\xff\xff" + b"".join(
            b"\x01" + o.to_bytes(3, "big") + b"\x00" for o in offsets + [xref])
        out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 3 1] /Root 1 0 R /Length %d >>\n"
                b"stream\n" % (n - 1, n, len(rows)) + rows + b"\nendstream\nendobj\n")
    else:
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\n" % (len(objects) + 1)
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(data), data)


CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
DRAWING = b"0.8 0.1 0.1 RG 2 w 10 10 80 50 re S BT /F1 9 Tf 15 30 Td (Fapiao 01) Tj ET"


def page(extra=b""):
    return (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 70] /Contents 4 0 R "
            b"/Resources << /Font << /F1 5 0 R >> /XObject << /Im0 6 0 R >> >> %s >>" % extra)


pixels = b"".join(bytes([x * 40 % 256, y * 60 % 256, 128]) for y in range(4) for x in range(6))
image = stream(b"/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
               b"/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(pixels))
files = {
    "plain.pdf": [CATALOG, PAGES, page(), stream(b"", DRAWING), FONT, image],
    "flate.pdf": [CATALOG, PAGES, page(), stream(b"/Filter /FlateDecode", zlib.compress(DRAWING)),
                  FONT, image],
    "image.pdf": [CATALOG, PAGES, page(), stream(b"", b"q 60 0 0 40 20 15 cm /Im0 Do Q"), FONT,
                  image],
    "annotated.pdf": [CATALOG, PAGES, page(b"/Rotate 90 /Annots [7 0 R]"), stream(b"", DRAWING),
                      FONT, image,
                      b"<< /Type /Annot /Subtype /Stamp /Rect [50 5 95 30] /F 4 /AP << /N 8 0 R >> >>",
                      stream(b"/Type /XObject /Subtype /Form /BBox [0 0 45 25]",
                             b"0 0 1 RG 3 w 2 2 41 21 re S")],
}
for name, objects in files.items():
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(pdf(objects))
with open(os.path.join(sys.argv[1], "xref-stream.pdf"), "wb") as f:
    f.write(pdf(files["plain.pdf"], xref_stream=True))
