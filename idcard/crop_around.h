#pragma once
// From a found document to crop corners. The crop size is a few millimetres larger than the
// document, and confirming a crop stretches the four corners onto exactly the crop size; so to
// keep the print 1:1 the corners go around the document with that margin, in its perspective.
#include <QPointF>
#include <QSize>

#include "idcard/crop_geometry.h"
#include "idcard/doc_slot.h"
#include "idcard/doc_types.h"
#include "idcard/quad_detect.h"

namespace plenvor::idcard {

// The corners of the crop around a document whose outline of `nominal` millimetres was found at
// `doc` (source pixels): the crop rectangle, `crop` millimetres centred on the document, taken
// through the perspective that maps the document's rectangle onto `doc`. Each side therefore
// gets (crop - nominal) / 2 millimetres of margin at the document's own scale, wider on the
// near side of a tilted document. With crop equal to nominal the corners are `doc` itself.
//
// Corners may fall outside the image: the caller limits them. An outline that has no
// perspective (three corners in a line, a crossed outline, or a margin that would reach past
// the horizon) is widened by the bilinear map of its corners instead.
SourceQuadF crop_corners_around(const SourceQuadF& doc, SizeMm nominal, SizeMm crop);

// The same for the type: its nominal and crop sizes; for the custom type, whose nominal size
// is unknown, the found outline is the crop (detection_size() looks for the crop size).
SourceQuadF crop_corners_around(const SourceQuadF& doc, const DocType& type);

// Source pixels to canvas pixels through the source view's map (o + s * p), limited to the
// displayed image: the corners the crop editor starts from.
CornerQuad to_canvas(const SourceQuadF& q, const DisplayMap& map);

// Whole source pixels for a crop made without a canvas, each corner as limit_to_source()
// takes it.
SourceQuad to_source_quad(const SourceQuadF& q, QSize source);

}  // namespace plenvor::idcard
