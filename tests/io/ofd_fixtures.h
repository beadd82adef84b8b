#pragma once
// OFD packages made by the tests: ZIP archives, XML, a one-glyph font and seal structures.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <map>
#include <string>

namespace plenvor::test {

// Package path -> content.
using OfdFiles = std::map<std::string, QByteArray>;

// A ZIP archive of `files`, each entry deflated (once for entries sharing their bytes). `zeros`
// adds an entry of that many zero bytes, deflated as they are made (a few hundred kilobytes for any
// size).
QByteArray zip_bytes(const OfdFiles& files, const std::pair<std::string, qint64>& zeros = {});

// A TrueType font with one glyph, mapped from 'A': a square 0.1 to 0.9 em across and 0 to
// 0.8 em up from the baseline, advancing one em.
QByteArray square_font();

QByteArray png_bytes(const QImage& img);

// Seal structures around a picture file: a signature value of version 4 or 1, and a bare seal
// (as the seal file of a signature holds it).
QByteArray ses_signature_v4(const QByteArray& picture, const char* type = "png");
QByteArray ses_signature_v1(const QByteArray& picture, const char* type = "png");
QByteArray ses_seal_v4(const QByteArray& picture, const char* type = "png");

// The wrapper every package's XML files use: the declaration and the ofd namespace on `root`.
QByteArray ofd_xml(const std::string& root, const std::string& attrs, const std::string& body);

// A one-page OFD package of 100 x 50 mm (page ID 8) laid out for pixel checks, all in
// millimetres from the top left:
//   background template: yellow squares (0..10, 0..10) and (20..30, 0..10), the second under
//     a blue page square whose colour comes through a chain of two DrawParams;
//   (40..50, 0..10) a red CMYK square under a cyan one of a Foreground layer listed first;
//   (50..60, 0..10) a red CMYK square; (60..70, 0..10) a dark green disc drawn with arcs;
//   (70..90, 0..10) a purple rectangle clipped to its left half; (90..100, 0..10) a navy square
//     of a composite object, 5 mm across in its unit and drawn twice that size;
//   text in the one-glyph font (square_font) at Size 8, baseline y = 28: "AAA" from x = 5 with
//     DeltaX "g 2 10", so squares at x 5.8..12.2, 15.8..22.2 and 25.8..32.2, y 21.6..28; and a
//     'Z' at x = 40 that only a CGTransform turns into the square (x 40.8..47.2);
//   (5..15, 35..45) a green PNG image; "中" at x = 20 and "国" at x = 30 (baseline y = 43) in
//     宋体, a font that is named and not embedded;
//   (50..60, 35..45) an orange annotation; (75..90, 30..45) a seal: a magenta PNG in a
//     version 4 signature.
OfdFiles test_invoice();

}  // namespace plenvor::test
