#pragma once
// The translucent text watermark stamped across identity documents.
// Failures: a null image gives a null image; memory running out, for the images or inside
// FreeType, throws OutOfMemory (core/errors.h).
#include <QImage>
#include <QString>

namespace plenvor {

// Returns `img` (RGB) with a white border of pad = int(0.06 * min(w, h)) pixels on every side
// and `text` (trimmed and non-empty, by the caller) stamped three times across the document:
// centred by its box size at 15 %, 50 % and 85 % of the document's width and height, drawn
// from the top of the font's line (the ascender), in black at alpha int(255 * opacity), the
// three copies then turned together 10 degrees counter-clockwise about (ow / 2, oh / 2) with
// nearest-pixel sampling, and composited over the bordered document. Where a glyph covers a
// pixel fully, colour c becomes c * (255 - 38) / 255 at the default opacity; every other pixel
// keeps its colour. The result is RGB888, (w + 2 pad) x (h + 2 pad). `img` is not changed.
//
// Font: "msyh.ttc", then "simsun.ttc" (first face of the collection, pixel size
// max(24, int(0.08 * min(w, h)))); on Windows both are taken from the Windows fonts folder,
// elsewhere from the usual font folders. Then, on Windows, the font GDI offers for Simplified
// Chinese (see gdi::chinese_font); elsewhere a Chinese font chosen by fontconfig, then
// whatever font fontconfig offers. A font that cannot be loaded passes on to the next one
// silently; if none loads, the border is added and no text is drawn.
QImage add_watermark(const QImage& img, const QString& text, double opacity = 0.15);

// The font file (or "GDI:" and the family) and face index add_watermark would use first ("" when
// there is none); lets callers and tests report which font stands in for the Windows ones.
QString watermark_font_description();

}  // namespace plenvor
