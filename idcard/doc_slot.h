#pragma once
// The state of one identity-document slot.
//
// Coordinate systems: "canvas" positions are pixels of the crop canvas, floating-point;
// "source" positions are whole pixels of the slot's source as turned by its fine rotation.
// The DisplayMap converts between them (c2i in crop_geometry.h).
#include <QImage>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>

namespace plenvor::idcard {

// The four corners, in their storage, hit-test and drawing order.
enum class Corner { tl, tr, bl, br };
inline constexpr std::array<Corner, 4> kCorners = {Corner::tl, Corner::tr, Corner::bl, Corner::br};

// "tl", "tr", "bl", "br": the values of the corner choice.
QString corner_name(Corner c);
std::optional<Corner> corner_from_name(const QString& name);

// The four crop corners of a slot in canvas pixels, replaced whole on every change.
struct CornerQuad {
    QPointF tl, tr, bl, br;

    QPointF at(Corner c) const;
    // A copy with corner `c` moved to `p`.
    CornerQuad with(Corner c, QPointF p) const;
    friend bool operator==(const CornerQuad&, const CornerQuad&) = default;
};

// How the slot's turned source was placed on the canvas by its last source view.
struct DisplayMap {
    double s = 1;  // canvas pixels per source pixel
    QPoint o;      // canvas position of the displayed image's top-left corner
    int w = 0;     // displayed size in canvas pixels
    int h = 0;
    double mm_to_px = 1;  // canvas pixels per millimetre of the reference frame
    friend bool operator==(const DisplayMap&, const DisplayMap&) = default;
};

struct SourceDoc {
    QString path;  // as chosen
    QImage image;  // RGB888, after any quarter turns; the fine rotation is never baked in
};

struct DocSlot {
    std::optional<SourceDoc> src;
    QImage crp;  // the confirmed crop at the crop size in page pixels; null when none
    std::optional<CornerQuad> corners;
    std::optional<DisplayMap> disp;  // none: never shown, or the cropped view is shown
    int rot = 0;                     // fine rotation, whole degrees clockwise, 0 to 359
    // The corners as the editor last put them (the defaults, or around the document that
    // detection found), before any drag or step; and whether detection put them there.
    std::optional<CornerQuad> placed;
    bool placed_by_detection = false;
    // The corners the confirmed crop was cut from on the canvas; none for a crop made without
    // a canvas.
    std::optional<CornerQuad> cropped_from;
    // The mapping the canvas positions above (corners, placed, cropped_from) lie on: that of the
    // source view that last showed them. The cropped view removes `disp` but keeps this, so
    // that the corners can come back onto the photo wherever the next source view puts it.
    std::optional<DisplayMap> corners_map;

    bool has_crop() const { return !crp.isNull(); }
    // Corners the editor put down, with their origin; and none at all.
    void place_corners(const CornerQuad& q, bool by_detection);
    void reset_corners();
    // A new confirmed crop, cut from `from` (canvas corners, or none); and no crop.
    void set_crop(QImage crop, std::optional<CornerQuad> from);
    void drop_crop();
    // The corners are where detection put them, and no drag or step has moved them since.
    bool corners_as_detected() const;
    // The user moved the corners and has not confirmed a crop from where they are now.
    bool corners_unconfirmed() const;
    // The source turned by the fine rotation: the image the source view shows and the crop
    // cuts from. Null without a source.
    QImage turned_source() const;
    // The size of turned_source(), without turning the image.
    QSize turned_size() const;
};

}  // namespace plenvor::idcard
