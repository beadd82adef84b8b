#pragma once
// Finding a photographed document by itself: the four corners of the most plausible card- or
// page-shaped outline in a photo, so that the crop handles can start on them.
#include <QImage>
#include <QPointF>
#include <optional>

#include "idcard/doc_types.h"

namespace plenvor::idcard {

// Corners in source pixels of the turned source, floating-point, in the storage order.
// Positions are continuous: pixel (x, y) covers [x, x + 1) x [y, y + 1), the way the crop
// warp reads its corners, so (0, 0) is the image's outer top-left corner.
struct SourceQuadF {
    QPointF tl, tr, bl, br;
    friend bool operator==(const SourceQuadF&, const SourceQuadF&) = default;
};

// The outline the detector looks for: the nominal size of a preset type (85.5 x 53.9 for the
// cards, 150 x 115 for the register); for the custom type, whose nominal size is unknown, the
// crop size.
SizeMm detection_size(const DocType& type);

// The corners of the most plausible quadrilateral of `doc`'s aspect ratio (either way round)
// in `image`, or nothing when no outline is convincing enough.
//
// Accepts documents seen in perspective (about 20 degrees off the normal) and turned in the
// image plane, covering at least 2 % of the image. Where the document's corners are rounded,
// the corner is where its straight edges meet when extended, not a point on the arc. A
// document cut by the image's border, or with a corner within 1 % of the shorter side of it,
// gives nothing: its edges cannot be seen to end at its corners. Corners are clamped to the
// image.
//
// Order: tl -> tr runs along the side that matches `doc`'s width (a long side for a landscape
// size), and of the two such labellings the one whose tl -> tr points most to the right is
// returned, so a card turned by less than 45 degrees keeps its own top-left at tl.
//
// Any image format is accepted (RGB888 is read without a copy). Null images, images narrower
// or lower than 32 pixels, and a `doc` without a positive size give nothing. The search runs
// on a copy halved until at most 1024 pixels across (and on one halved once more), then the
// edges are fitted again on the full image: about 20 ms for 4000 x 3000 on a plain desk, up to
// about 55 ms on fine gingham. Never throws except for running out of memory.
std::optional<SourceQuadF> detect_document_quad(const QImage& image, SizeMm doc);

// The same for the type's outline, detection_size(type).
std::optional<SourceQuadF> detect_document_quad(const QImage& image, const DocType& type);

}  // namespace plenvor::idcard
