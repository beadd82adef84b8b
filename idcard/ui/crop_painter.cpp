#include "idcard/ui/crop_painter.h"

#include <QFont>

#include "ui/canvas.h"

namespace plenvor::idcard {

namespace {

const QColor kGrey("#808080");
const QColor kGreen("#00BB00");
const QColor kBlack("#000000");

// Two lines of `len` px from each corner of `r` along its edges into it, horizontal first, in
// the order top-left, top-right, bottom-left, bottom-right.
void draw_corner_marks(Canvas& cv, QRect r, int len, qreal width) {
    const ItemStyle line{kGrey, {}, width, {}};
    const int l = r.left(), t = r.top(), rt = r.left() + r.width(), b = r.top() + r.height();
    const struct {
        int x, y, dx, dy;
    } corners[] = {{l, t, 1, 1}, {rt, t, -1, 1}, {l, b, 1, -1}, {rt, b, -1, -1}};
    for (const auto& c : corners) {
        cv.create_line(QPointF(c.x, c.y), QPointF(c.x + c.dx * len, c.y), line, {kTemplateTag});
        cv.create_line(QPointF(c.x, c.y), QPointF(c.x, c.y + c.dy * len), line, {kTemplateTag});
    }
}

QFont bold_font(const Canvas& cv, int points) {
    QFont f = cv.font();
    f.setPointSize(points);
    f.setBold(true);
    return f;
}

// The rectangle as the drawing sees it: from (left, top) to (left + width, top + height).
void draw_dashed_rect(Canvas& cv, QRect r, QVector<qreal> dash) {
    cv.create_rectangle(QPointF(r.left(), r.top()),
                        QPointF(r.left() + r.width(), r.top() + r.height()),
                        {kGrey, {}, 1, std::move(dash)}, {kTemplateTag});
}

}  // namespace

void draw_crop_template(Canvas& cv, QRect frame, QSize canvas) {
    cv.delete_tag(kTemplateTag);
    draw_dashed_rect(cv, frame, {12, 4});
    draw_corner_marks(cv, frame, 15, 3);
    cv.create_text(QPointF(canvas.width() / 2, canvas.height() / 2), QStringLiteral("证件区域"),
                   bold_font(cv, 24), kGrey, {kTemplateTag});
}

void draw_crop_corners(Canvas& cv, const CornerQuad& q, Corner active, QSize canvas) {
    cv.delete_tag(kLinesTag);
    const double w = canvas.width(), h = canvas.height();
    const ItemStyle shade{{}, kBlack, 1, {}, true};
    cv.create_polygon(QPolygonF({{0, 0}, {w, 0}, q.tr, q.tl}), shade, {kLinesTag});
    cv.create_polygon(QPolygonF({{w, 0}, {w, h}, q.br, q.tr}), shade, {kLinesTag});
    cv.create_polygon(QPolygonF({{w, h}, {0, h}, q.bl, q.br}), shade, {kLinesTag});
    cv.create_polygon(QPolygonF({{0, h}, {0, 0}, q.tl, q.bl}), shade, {kLinesTag});
    const ItemStyle edge{kGreen, {}, 3, {}};
    cv.create_line(q.tl, q.tr, edge, {kLinesTag});
    cv.create_line(q.tr, q.br, edge, {kLinesTag});
    cv.create_line(q.br, q.bl, edge, {kLinesTag});
    cv.create_line(q.bl, q.tl, edge, {kLinesTag});
    const ItemStyle dot{Qt::white, Qt::red, 1, {}};
    for (Corner c : kCorners) {
        const double r = c == active ? 7 : 5;
        const QPointF p = q.at(c);
        cv.create_oval(p - QPointF(r, r), p + QPointF(r, r), dot, {kLinesTag});
    }
}

void draw_auto_crop_note(Canvas& cv, bool shown, QSize canvas) {
    cv.delete_tag(kNoteTag);
    if (!shown) return;
    // On the shaded band above the document, clear of the frame's own text at the centre.
    cv.create_text(QPointF(canvas.width() / 2, 18), kAutoCroppedText, bold_font(cv, 12), kGreen,
                   {kNoteTag});
}

void draw_source_view(Canvas& cv, const SourceView& view, QSize canvas, const CornerQuad& quad,
                      Corner active) {
    cv.delete_all();
    cv.set_display_image(view.image);
    cv.create_image(view.map.o, view.image);
    draw_crop_template(cv, view.frame, canvas);
    draw_crop_corners(cv, quad, active, canvas);
}

void draw_cropped_view(Canvas& cv, const CroppedView& view) {
    const QRect r = view.layout.rect;
    cv.set_display_image(view.image);
    cv.create_image(r.topLeft(), view.image);
    draw_dashed_rect(cv, r, {8, 4});
    draw_corner_marks(cv, r, 12, 2);
    cv.create_text(QPointF(r.left() + r.width() / 2, r.top() + r.height() / 2),
                   QStringLiteral("证件区域"), bold_font(cv, view.layout.text_pt), kGrey,
                   {kTemplateTag});
}

}  // namespace plenvor::idcard
