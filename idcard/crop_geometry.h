#pragma once
// Geometry of the crop canvas: where the source view puts the image and the reference frame,
// the default corners, corner hits, drags and steps, and the way back from canvas to source
// pixels. Pure functions over the slot's values; the canvas widget only draws their results.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>

#include "core/quad_warp.h"
#include "idcard/doc_slot.h"
#include "idcard/doc_types.h"

namespace plenvor::idcard {

// Free space kept around the crop size on every side of the canvas, in canvas pixels.
inline constexpr int kFrameMargin = 40;
// A press counts as a hit on a corner up to this distance, in canvas pixels.
inline constexpr double kHitRadius = 12.0;
// Default corners sit this far inside the displayed image, in millimetres of the frame scale.
inline constexpr double kCornerInsetMm = 5.0;
// One corner step, in millimetres of the frame scale.
inline constexpr double kStepMm = 0.1;

// The canvas size the drawing uses: each side at least kMinCanvasSide.
QSize usable_canvas(QSize reported);

// Canvas pixels per millimetre such that the crop size fits the canvas less the margins.
double frame_scale(QSize canvas, SizeMm crop);

// Where the source view puts an image of `image` size: fit_rect with enlarging, so it fills
// the canvas in the tighter direction, centred.
DisplayMap display_map(QSize image, QSize canvas, SizeMm crop);

// The dashed reference frame: the nominal size at the frame scale, centred on the canvas.
QRect reference_frame(QSize canvas, double mm_to_px, SizeMm nominal);

// The cropped view: the crop size at the frame scale, centred; and the point size of its
// "证件区域" text, max(16, width / 8).
struct CroppedLayout {
    QRect rect;
    int text_pt = 16;
};
CroppedLayout cropped_layout(QSize canvas, SizeMm crop);

// Corners 5 mm (at the frame scale) inside the displayed image.
CornerQuad default_corners(const DisplayMap& map);

// A canvas position on `from` moved onto `to`, so that it stays on the same point of the image
// both show: o_to + (p - o_from) / s_from * s_to. Unchanged when the two place the image alike
// (same offset and scale). Not limited to `to`'s displayed image, whose size is truncated to
// whole pixels: a corner on the image's far edge may end a fraction of a pixel past it, where
// c2i still finds the edge, rather than be pulled inward by up to one canvas pixel.
QPointF carry_over(QPointF p, const DisplayMap& from, const DisplayMap& to);
CornerQuad carry_over(const CornerQuad& q, const DisplayMap& from, const DisplayMap& to);

// `p` limited to the displayed image; its far edges (o + w, o + h) included.
QPointF clamp_to_display(QPointF p, const DisplayMap& map);

// The corner a press at `p` grabs: the nearest within kHitRadius, the later in the order
// tl, tr, bl, br on a tie; nothing when every corner is farther.
std::optional<Corner> hit_corner(const CornerQuad& quad, QPointF p);

enum class Direction { left, up, down, right };
std::optional<Direction> direction_from_name(const QString& name);

// The quad with corner `c` stepped 0.1 mm in `dir`, limited to the displayed image.
CornerQuad step_corner(const CornerQuad& quad, Corner c, Direction dir, const DisplayMap& map);

// Corners in source pixels of the turned source, in the storage order tl, tr, bl, br.
struct SourceQuad {
    QPoint tl, tr, bl, br;
    friend bool operator==(const SourceQuad&, const SourceQuad&) = default;
};

// A position in source pixels from any floating-point one: truncated toward zero, then
// limited to 0..size (the far ends, one past the last pixel, included).
QPoint limit_to_source(double x, double y, QSize source);

// Canvas to source pixels through the map: int((c - o) / s), limited to 0..size.
QPoint c2i(QPointF canvas, const DisplayMap& map, QSize source);
SourceQuad c2i(const CornerQuad& quad, const DisplayMap& map, QSize source);

// The one conversion from the storage order to the order the warp takes.
WarpQuad to_warp_quad(const SourceQuad& q);

// The spread across, max(tr.x, br.x) - min(tl.x, bl.x), or down,
// max(bl.y, br.y) - min(tl.y, tr.y), is under 10 source pixels; crossed corners give a
// negative spread and count as too small.
bool crop_too_small(const SourceQuad& q);

}  // namespace plenvor::idcard
