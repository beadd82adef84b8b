#pragma once
// Draws the crop editor's two views on a canvas, in canvas pixels. Every item but the image
// carries one of two tags, so that a group can be deleted and drawn again on its own: the
// corner overlay is redrawn on every corner change while the image stays.
#include <QRect>
#include <QSize>
#include <QString>

#include "idcard/doc_slot.h"
#include "idcard/id_editor.h"

namespace plenvor {
class Canvas;
}

namespace plenvor::idcard {

inline const QString kTemplateTag = QStringLiteral("crop_template");  // frames, marks, text
inline const QString kLinesTag = QStringLiteral("crop_lines");        // the corner overlay
inline const QString kNoteTag = QStringLiteral("crop_note");          // what the pages cut

inline const QString kAutoCroppedText = QStringLiteral("（已自动裁剪）");

// The reference frame: a grey rectangle dashed 12/4, corner marks 15 px long and 3 px wide
// running along the edges into the frame, and "证件区域" in 24 pt bold at the canvas centre.
// Replaces the items tagged kTemplateTag.
void draw_crop_template(Canvas& cv, QRect frame, QSize canvas);

// The corner overlay: everything between the canvas border and the quadrilateral shaded
// through a one-in-eight stipple, green edges 3 px wide, and a red dot with a white outline on
// each corner, radius 7 for the `active` corner and 5 for the others. Replaces the items
// tagged kLinesTag.
void draw_crop_corners(Canvas& cv, const CornerQuad& quad, Corner active, QSize canvas);

// Over the source view: kAutoCroppedText in green across the top of the canvas when `shown`,
// saying that the pages cut the document from the corners drawn. Replaces the items tagged
// kNoteTag.
void draw_auto_crop_note(Canvas& cv, bool shown, QSize canvas);

// A full source view: everything on the canvas replaced by the image, the reference frame and
// the corner overlay. The canvas holds the image as its display image.
void draw_source_view(Canvas& cv, const SourceView& view, QSize canvas, const CornerQuad& quad,
                      Corner active);

// A full cropped view: the crop, a grey rectangle on its border dashed 8/4, corner marks 12 px
// long and 2 px wide, and "证件区域" over it in bold at the view's point size.
void draw_cropped_view(Canvas& cv, const CroppedView& view);

}  // namespace plenvor::idcard
