#!/usr/bin/env python3
"""Writes the OFD fuzz harness's seeds into OUT_DIR: small packages, each entry stored
uncompressed so that a mutation of the bytes is a mutation of the XML, not of a deflate stream.

usage: make-fuzz-ofd-seeds.py OUT_DIR EXAMPLE.ofd

One package per part of the reader (paths and clips, text with glyph maps and repetitions,
templates and composite units, images and colour spaces, annotations), and the example invoice
with its seal, re-stored. Needs nothing beyond Python."""
import os
import struct
import sys
import zipfile
import zlib


def xml(root, body, attrs=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ofd:%s xmlns:ofd="http://www.ofdspec.org/2016"%s>'
            "%s</ofd:%s>" % (root, attrs, body, root)).encode()


def png(w, h, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def package(layer, common="", doc="", files=None, page_extra=""):
    f = {
        "OFD.xml": xml("OFD", "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                       "</ofd:DocBody>", ' Version="1.0"'),
        "Doc_0/Document.xml": xml(
            "Document", "<ofd:CommonData><ofd:PageArea><ofd:PhysicalBox>0 0 40 30"
            "</ofd:PhysicalBox></ofd:PageArea>" + common + "</ofd:CommonData><ofd:Pages>"
            '<ofd:Page ID="1" BaseLoc="Pages/Page_0/Content.xml"/></ofd:Pages>' + doc),
        "Doc_0/Pages/Page_0/Content.xml": xml(
            "Page", page_extra + '<ofd:Content><ofd:Layer ID="2">' + layer
            + "</ofd:Layer></ofd:Content>"),
    }
    f.update(files or {})
    return f


def write(path, files):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for name, data in files.items():
            z.writestr(name, data)


RES = "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"

SEEDS = {
    "paths.ofd": package(
        '<ofd:PathObject ID="3" Boundary="2 2 30 20" Fill="true" Rule="Even-Odd" LineWidth="0.5" '
        'DashPattern="1 0.5" Join="Round" Cap="Square" CTM="1 0 0.2 1 0 0" Alpha="200">'
        '<ofd:FillColor Value="#FF 80 0"/><ofd:StrokeColor Value="0 0 255"/>'
        '<ofd:Clips><ofd:Clip><ofd:Area CTM="1 0 0 1 1 1"><ofd:Path>'
        "<ofd:AbbreviatedData>M 0 0 L 20 0 L 0 15 C</ofd:AbbreviatedData></ofd:Path></ofd:Area>"
        "</ofd:Clip></ofd:Clips><ofd:AbbreviatedData>S 0 0 L 10 0 Q 15 5 10 10 "
        "B 5 12 2 8 0 5 A 3 3 0 1 0 6 6 C M 12 12 L 14 14</ofd:AbbreviatedData></ofd:PathObject>"),
    "text.ofd": package(
        '<ofd:TextObject ID="3" Boundary="2 2 36 20" Font="4" Size="4" HScale="0.8" '
        'Italic="true" Weight="700"><ofd:CGTransform CodePosition="1" CodeCount="2" '
        'GlyphCount="1"><ofd:Glyphs>5</ofd:Glyphs></ofd:CGTransform>'
        '<ofd:TextCode X="1" Y="5" DeltaX="g 3 2 1.5" DeltaY="0 1">Ab中文</ofd:TextCode>'
        '<ofd:TextCode Y="10">x y</ofd:TextCode></ofd:TextObject>',
        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>",
        files={"Doc_0/PublicRes.xml": xml(
            "Res", '<ofd:Fonts><ofd:Font ID="4" FontName="宋体" FamilyName="宋体" Bold="true"/>'
            "</ofd:Fonts>")}),
    "templates.ofd": package(
        '<ofd:CompositeObject ID="3" Boundary="5 5 10 10" CTM="2 0 0 2 0 0" ResourceID="5"/>',
        RES + '<ofd:TemplatePage ID="6" BaseLoc="Tpls/Tpl_0/Content.xml" ZOrder="Background"/>',
        files={
            "Doc_0/DocumentRes.xml": xml(
                "Res", '<ofd:DrawParams><ofd:DrawParam ID="7" LineWidth="1"><ofd:FillColor '
                'Value="0 128 0"/></ofd:DrawParam><ofd:DrawParam ID="8" Relative="7"/>'
                '</ofd:DrawParams><ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID="5" '
                'Width="10" Height="10"><ofd:Content><ofd:PageBlock><ofd:PathObject ID="9" '
                'Boundary="0 0 5 5" Fill="true" DrawParam="8"><ofd:AbbreviatedData>M 0 0 L 5 0 '
                "L 5 5 C</ofd:AbbreviatedData></ofd:PathObject></ofd:PageBlock></ofd:Content>"
                "</ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>", ' BaseLoc="Res"'),
            "Doc_0/Tpls/Tpl_0/Content.xml": xml(
                "Page", '<ofd:Content><ofd:Layer ID="10" Type="Background"><ofd:PathObject '
                'ID="11" Boundary="0 0 40 30" Stroke="true"><ofd:AbbreviatedData>M 1 1 L 39 29'
                "</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer></ofd:Content>"),
        },
        page_extra='<ofd:Template TemplateID="6"/>'),
    "image.ofd": package(
        '<ofd:ImageObject ID="3" Boundary="5 5 20 10" CTM="20 0 0 10 0 0" ResourceID="4"/>'
        '<ofd:PathObject ID="6" Boundary="0 20 10 10" Fill="true"><ofd:FillColor '
        'ColorSpace="5" Value="0 255 255 0"/><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 C'
        '</ofd:AbbreviatedData></ofd:PathObject><ofd:PathObject ID="7" Boundary="10 20 10 10" '
        'Fill="true"><ofd:FillColor ColorSpace="8" Index="1"/><ofd:AbbreviatedData>M 0 0 L 5 5'
        "</ofd:AbbreviatedData></ofd:PathObject>",
        RES,
        files={
            "Doc_0/DocumentRes.xml": xml(
                "Res", '<ofd:MultiMedias><ofd:MultiMedia ID="4" Type="Image" Format="PNG">'
                "<ofd:MediaFile>img.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
                '<ofd:ColorSpaces><ofd:ColorSpace ID="5" Type="CMYK"/><ofd:ColorSpace ID="8" '
                'Type="RGB" BitsPerComponent="4"><ofd:Palette><ofd:CV>15 0 0</ofd:CV><ofd:CV>'
                "0 15 0</ofd:CV></ofd:Palette></ofd:ColorSpace></ofd:ColorSpaces>",
                ' BaseLoc="Res"'),
            "Doc_0/Res/img.png": png(3, 2, (0, 160, 40)),
        }),
    "annotations.ofd": package(
        "", doc="<ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>",
        files={
            "Doc_0/Annots/Annotations.xml": xml(
                "Annotations", '<ofd:Page PageID="1"><ofd:FileLoc>Page_0/Annotation.xml'
                "</ofd:FileLoc></ofd:Page>"),
            "Doc_0/Annots/Page_0/Annotation.xml": xml(
                "PageAnnot", '<ofd:Annot ID="3" Type="Stamp"><ofd:Appearance Boundary="5 5 10 10">'
                '<ofd:PathObject ID="4" Boundary="0 0 10 10" Fill="true"><ofd:AbbreviatedData>'
                "M 0 0 L 10 0 L 10 10 C</ofd:AbbreviatedData></ofd:PathObject></ofd:Appearance>"
                "</ofd:Annot>"),
        }),
}


def main(out, example):
    os.makedirs(out, exist_ok=True)
    for name, files in SEEDS.items():
        write(os.path.join(out, name), files)
    with zipfile.ZipFile(example) as z:
        write(os.path.join(out, "invoice.ofd"), {n: z.read(n) for n in z.namelist()})


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
