#pragma once
// A drawing surface that keeps a display list: an image, rectangles, lines, polygons, ovals and
// text, each under any number of tags so that a group can be deleted and redrawn on its own.
// Coordinates are canvas pixels, (0, 0) at the top-left corner of the widget. Nothing is
// redrawn when the widget changes size: items keep the positions they were given.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <vector>

namespace plenvor {

struct CanvasItem {
    enum Kind { Image, Rectangle, Line, Polygon, Oval, Text };
    Kind kind = Rectangle;
    QStringList tags;
    QPolygonF points;      // Image/Text: the anchor; Rectangle/Oval: two corners; Line: two ends
    QImage image;          // Image: drawn at its own size with its top-left corner at the anchor
    QColor outline;        // invalid: no outline
    QColor fill;           // invalid: no fill
    qreal width = 1;       // outline width in pixels
    QVector<qreal> dash;   // pixels drawn, pixels blank, ...; empty: solid
    bool stipple = false;  // the fill lets one pixel in eight show
    QString text;          // Text: centred on the anchor
    QFont font;
};

// Outline and fill of a shape; an invalid colour means none.
struct ItemStyle {
    QColor outline;
    QColor fill;
    qreal width = 1;
    QVector<qreal> dash;
    bool stipple = false;
};

class Canvas : public QWidget {
    Q_OBJECT
  public:
    explicit Canvas(QWidget* parent = nullptr);

    // Each returns the new item's index in items(); later items are painted above earlier ones.
    int create_image(QPoint top_left, const QImage& img, const QStringList& tags = {});
    int create_rectangle(QPointF a, QPointF b, const ItemStyle& st, const QStringList& tags = {});
    int create_line(QPointF a, QPointF b, const ItemStyle& st, const QStringList& tags = {});
    int create_polygon(const QPolygonF& pts, const ItemStyle& st, const QStringList& tags = {});
    int create_oval(QPointF a, QPointF b, const ItemStyle& st, const QStringList& tags = {});
    int create_text(QPointF centre, const QString& text, const QFont& font, const QColor& colour,
                    const QStringList& tags = {});

    void delete_all();
    void delete_tag(const QString& tag);

    const std::vector<CanvasItem>& items() const { return items_; }
    std::vector<CanvasItem> items_with_tag(const QString& tag) const;

    // The scaled copy of the image on display; the canvas holds it while it is shown.
    const QImage& display_image() const { return ref_; }
    void set_display_image(const QImage& img) { ref_ = img; }
    void drop_display_image() { ref_ = QImage(); }

    // The size to lay things out in: each side at least kMinCanvasSide pixels.
    QSize layout_size() const;

  signals:
    // Left button only, in canvas pixels.
    void pressed(QPointF pos);
    void dragged(QPointF pos);
    void released(QPointF pos);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    int add(CanvasItem item);
    std::vector<CanvasItem> items_;
    QImage ref_;
};

}  // namespace plenvor
