#include "ui/canvas.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/geometry.h"

namespace plenvor {

namespace {

// A 4 x 2 tile with one opaque pixel: one pixel in eight of the fill shows through.
QBrush stipple_brush(const QColor& colour) {
    static const uchar bits[] = {0x01, 0x00};
    QBrush brush(colour);
    brush.setTexture(QBitmap::fromData(QSize(4, 2), bits, QImage::Format_MonoLSB));
    return brush;
}

QPen outline_pen(const CanvasItem& it) {
    if (!it.outline.isValid()) return Qt::NoPen;
    QPen pen(it.outline, it.width);
    pen.setCapStyle(Qt::FlatCap);
    if (!it.dash.isEmpty()) {
        // Qt measures dashes in pen widths; ours are in pixels.
        QVector<qreal> pattern;
        for (qreal d : it.dash) pattern << d / std::max<qreal>(it.width, 1);
        pen.setDashPattern(pattern);
    }
    return pen;
}

QBrush fill_brush(const CanvasItem& it) {
    if (!it.fill.isValid()) return Qt::NoBrush;
    return it.stipple ? stipple_brush(it.fill) : QBrush(it.fill);
}

CanvasItem shape(CanvasItem::Kind kind, const QPolygonF& pts, const ItemStyle& st,
                 const QStringList& tags) {
    CanvasItem it;
    it.kind = kind;
    it.points = pts;
    it.outline = st.outline;
    it.fill = st.fill;
    it.width = st.width;
    it.dash = st.dash;
    it.stipple = st.stipple;
    it.tags = tags;
    return it;
}

}  // namespace

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor("#ffffff"));
    setPalette(pal);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(1, 1);
}

int Canvas::add(CanvasItem item) {
    items_.push_back(std::move(item));
    update();
    return int(items_.size()) - 1;
}

int Canvas::create_image(QPoint top_left, const QImage& img, const QStringList& tags) {
    CanvasItem it;
    it.kind = CanvasItem::Image;
    it.points << top_left;
    it.image = img;
    it.tags = tags;
    return add(std::move(it));
}

int Canvas::create_rectangle(QPointF a, QPointF b, const ItemStyle& st, const QStringList& tags) {
    return add(shape(CanvasItem::Rectangle, QPolygonF{{a, b}}, st, tags));
}

int Canvas::create_line(QPointF a, QPointF b, const ItemStyle& st, const QStringList& tags) {
    return add(shape(CanvasItem::Line, QPolygonF{{a, b}}, st, tags));
}

int Canvas::create_polygon(const QPolygonF& pts, const ItemStyle& st, const QStringList& tags) {
    return add(shape(CanvasItem::Polygon, pts, st, tags));
}

int Canvas::create_oval(QPointF a, QPointF b, const ItemStyle& st, const QStringList& tags) {
    return add(shape(CanvasItem::Oval, QPolygonF{{a, b}}, st, tags));
}

int Canvas::create_text(QPointF centre, const QString& text, const QFont& font,
                        const QColor& colour, const QStringList& tags) {
    CanvasItem it;
    it.kind = CanvasItem::Text;
    it.points << centre;
    it.text = text;
    it.font = font;
    it.fill = colour;
    it.tags = tags;
    return add(std::move(it));
}

void Canvas::delete_all() {
    items_.clear();
    update();
}

void Canvas::delete_tag(const QString& tag) {
    std::erase_if(items_, [&](const CanvasItem& it) { return it.tags.contains(tag); });
    update();
}

std::vector<CanvasItem> Canvas::items_with_tag(const QString& tag) const {
    std::vector<CanvasItem> out;
    for (const auto& it : items_)
        if (it.tags.contains(tag)) out.push_back(it);
    return out;
}

QSize Canvas::layout_size() const {
    const Size s = usable_canvas({width(), height()});
    return {s.w, s.h};
}

void Canvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (const auto& it : items_) {
        p.setPen(outline_pen(it));
        p.setBrush(fill_brush(it));
        switch (it.kind) {
            case CanvasItem::Image:
                p.drawImage(it.points.first(), it.image);
                break;
            case CanvasItem::Rectangle:
                p.drawRect(QRectF(it.points[0], it.points[1]).normalized());
                break;
            case CanvasItem::Line:
                p.drawLine(it.points[0], it.points[1]);
                break;
            case CanvasItem::Polygon:
                p.drawPolygon(it.points);
                break;
            case CanvasItem::Oval:
                p.drawEllipse(QRectF(it.points[0], it.points[1]).normalized());
                break;
            case CanvasItem::Text: {
                p.setFont(it.font);
                p.setPen(it.fill);
                QRectF box = p.fontMetrics().boundingRect(it.text);
                box.moveCenter(it.points.first());
                p.drawText(box, Qt::AlignCenter, it.text);
                break;
            }
        }
    }
}

void Canvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit pressed(e->position());
}

void Canvas::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) emit dragged(e->position());
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit released(e->position());
}

}  // namespace plenvor
