#!/usr/bin/env python3
"""Writes a one-page OFD e-invoice (210 x 148 mm), the twin of make-example-pdf.py's PDF.

usage: make-example-ofd.py OUT.ofd SEAL.png

Laid out as OFD invoices are: the printed form (frame, rules, title) in a template page, the
filled-in text on the page with a DeltaX for every character, fonts named and not embedded, and
the seal as a PNG picture inside a signature value (the DER seal structure, version 4). The
signature is made up: it only carries the picture. Needs nothing beyond Python."""
import sys
import zipfile

MM = 25.4 / 72  # millimetres per point: the PDF twin is laid out in points
H_PT = 419.53

# Helvetica advance widths (1/1000 em) of the characters used, so that the text keeps its
# places whichever sans-serif font stands in for the named one.
WIDTHS = dict(zip(" ,.:0123456789x", [278] * 4 + [556] * 10 + [500]))
WIDTHS.update(A=667, B=667, C=722, E=667, I=278, L=556, N=722, O=778, R=722, S=667, T=611,
              V=667, Y=667, a=556, c=500, d=556, e=556, f=278, h=556, i=222, l=222, m=833,
              n=556, o=556, p=556, r=333, t=278, u=556, w=722, y=500)


def xml(root, body, attrs=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ofd:%s xmlns:ofd="http://www.ofdspec.org/2016"%s>'
            "%s</ofd:%s>" % (root, attrs, body, root)).encode()


def mm(v):
    return "%.3f" % v


def text(obj_id, x_pt, y_pt, size_pt, s, colour):
    """A TextObject at the PDF twin's baseline point (x_pt, y_pt), y measured upwards."""
    size = size_pt * MM
    x, y = x_pt * MM, (H_PT - y_pt) * MM
    deltas = " ".join(mm(WIDTHS[c] / 1000 * size) for c in s[:-1])
    width = sum(WIDTHS[c] for c in s) / 1000 * size
    return ('<ofd:TextObject ID="%d" Boundary="%s %s %s %s" Font="2" Size="%s">'
            '<ofd:FillColor Value="%s"/><ofd:TextCode X="0" Y="%s" DeltaX="%s">%s</ofd:TextCode>'
            "</ofd:TextObject>" % (obj_id, mm(x), mm(y - size), mm(width), mm(size * 1.3),
                                   mm(size), colour, mm(size), deltas, s))


def line(obj_id, x0, y0, x1, y1):
    """A ruled line between two points of the PDF twin, in points, y upwards."""
    ax, ay, bx, by = x0 * MM, (H_PT - y0) * MM, x1 * MM, (H_PT - y1) * MM
    return ('<ofd:PathObject ID="%d" Boundary="0 0 210 148" DrawParam="3">'
            "<ofd:AbbreviatedData>M %s %s L %s %s</ofd:AbbreviatedData></ofd:PathObject>"
            % (obj_id, mm(ax), mm(ay), mm(bx), mm(by)))


def der(tag, content):
    n = len(content)
    if n < 0x80:
        head = bytes([n])
    else:
        size = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(size)]) + size
    return bytes([tag]) + head + content


def seq(*parts):
    return der(0x30, b"".join(parts))


def signed_value(picture):
    """A version 4 signature value whose seal holds `picture`; certificates and signatures
    are placeholders."""
    ia5, octets, integer = (lambda s: der(0x16, s.encode())), (lambda b: der(0x04, b)), \
        (lambda v: der(0x02, bytes([v])))
    bits, time = (lambda b: der(0x03, b"\0" + b)), der(0x18, b"20261201000000Z")
    sm2 = der(0x06, bytes.fromhex("2a811ccf55018375"))
    seal_info = seq(seq(ia5("ES"), integer(4), ia5("example")), ia5("example-seal-0001"),
                    seq(integer(1), der(0x0C, "发票专用章".encode()), integer(1),
                        seq(octets(b"example certificate")), time, time, time),
                    seq(ia5("png"), octets(picture), integer(40), integer(40)))
    seal = seq(seal_info, octets(b"example certificate"), sm2, bits(b"example"))
    return seq(seq(integer(4), seal, time, bits(b"example"), ia5("example")),
               octets(b"example certificate"), sm2, bits(b"example"))


def main(out, seal_png):
    red, dark = "176 48 48", "26 26 26"
    frame = ('<ofd:PathObject ID="10" Boundary="0 0 210 148" DrawParam="3">'
             "<ofd:AbbreviatedData>M %s %s L %s %s L %s %s L %s %s C</ofd:AbbreviatedData>"
             "</ofd:PathObject>" % (mm(30 * MM), mm(69.53 * MM), mm(565.28 * MM), mm(69.53 * MM),
                                    mm(565.28 * MM), mm(389.53 * MM), mm(30 * MM),
                                    mm(389.53 * MM)))
    template = (frame + line(11, 30, 250, 565.28, 250) + line(12, 30, 110, 565.28, 110)
                + line(13, 200, 110, 200, 250) + text(14, 180, 370, 22, "ELECTRONIC INVOICE", red))
    page = (text(20, 40, 320, 11, "No. 202600000104", dark)
            + text(21, 40, 302, 11, "Buyer: Example Tech Ltd.", dark)
            + text(22, 40, 180, 11, "Software maintenance", dark)
            + text(23, 210, 180, 11, "1 x 2,400.00", dark)
            + text(24, 40, 70, 12, "Total: CNY 2,400.00", dark))
    stamp = "%s %s %s %s" % (mm(440 * MM), mm((H_PT - 160) * MM), mm(110 * MM), mm(110 * MM))
    with open(seal_png, "rb") as f:
        picture = f.read()
    files = {
        "OFD.xml": xml("OFD", "<ofd:DocBody><ofd:DocInfo><ofd:DocID>example-invoice-0104</ofd:DocID>"
                       "<ofd:Title>Example e-invoice</ofd:Title></ofd:DocInfo>"
                       "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                       "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures></ofd:DocBody>",
                       ' Version="1.1" DocType="OFD"'),
        "Doc_0/Document.xml": xml(
            "Document", "<ofd:CommonData><ofd:MaxUnitID>30</ofd:MaxUnitID>"
            "<ofd:PageArea><ofd:PhysicalBox>0 0 210 148</ofd:PhysicalBox></ofd:PageArea>"
            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml"
            '</ofd:DocumentRes><ofd:TemplatePage ID="4" BaseLoc="Tpls/Tpl_0/Content.xml"/>'
            '</ofd:CommonData><ofd:Pages><ofd:Page ID="5" BaseLoc="Pages/Page_0/Content.xml"/>'
            "</ofd:Pages>"),
        "Doc_0/PublicRes.xml": xml("Res", '<ofd:Fonts><ofd:Font ID="2" FontName="Helvetica" '
                                   'FamilyName="Helvetica"/></ofd:Fonts>', ' BaseLoc="Res"'),
        "Doc_0/DocumentRes.xml": xml(
            "Res", '<ofd:DrawParams><ofd:DrawParam ID="3" LineWidth="%s">'
            '<ofd:StrokeColor Value="%s"/></ofd:DrawParam></ofd:DrawParams>' % (mm(1.2 * MM), red),
            ' BaseLoc="Res"'),
        "Doc_0/Tpls/Tpl_0/Content.xml": xml(
            "Page", '<ofd:Content><ofd:Layer ID="6" Type="Background">%s</ofd:Layer></ofd:Content>'
            % template),
        "Doc_0/Pages/Page_0/Content.xml": xml(
            "Page", '<ofd:Template TemplateID="4" ZOrder="Background"/><ofd:Content>'
            '<ofd:Layer ID="7">%s</ofd:Layer></ofd:Content>' % page),
        "Doc_0/Signs/Signatures.xml": xml(
            "Signatures", '<ofd:MaxSignId>1</ofd:MaxSignId><ofd:Signature ID="1" Type="Seal" '
            'BaseLoc="/Doc_0/Signs/Sign_0/Signature.xml"/>'),
        "Doc_0/Signs/Sign_0/Signature.xml": xml(
            "Signature", '<ofd:SignedInfo><ofd:Provider ProviderName="example"/>'
            "<ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>"
            "<ofd:SignatureDateTime>20261201000000</ofd:SignatureDateTime>"
            '<ofd:StampAnnot ID="s1" PageRef="5" Boundary="%s"/></ofd:SignedInfo>'
            "<ofd:SignedValue>/Doc_0/Signs/Sign_0/SignedValue.dat</ofd:SignedValue>" % stamp),
        "Doc_0/Signs/Sign_0/SignedValue.dat": signed_value(picture),
    }
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 1, 0, 0, 0))  # reproducible
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
