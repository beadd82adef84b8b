// The display list behind the preview and crop views, and where images land on it.
#include <QSignalSpy>
#include <QtTest>

#include "core/geometry.h"
#include "ui/canvas.h"

using namespace plenvor;

class CanvasTest : public QObject {
    Q_OBJECT
  private slots:
    void tags_group_items_for_deletion() {
        Canvas cv;
        QImage img(10, 10, QImage::Format_RGB888);
        cv.create_image({5, 5}, img);
        cv.create_rectangle({0, 0}, {40, 20}, {QColor("#808080"), {}, 1, {12, 4}},
                            {"crop_template"});
        cv.create_polygon(QPolygonF({{0, 0}, {9, 0}, {9, 9}}), {{}, Qt::black, 1, {}, true},
                          {"crop_lines"});
        cv.create_line({0, 0}, {9, 9}, {QColor("#00BB00"), {}, 3}, {"crop_lines"});
        cv.create_oval({1, 1}, {15, 15}, {Qt::white, Qt::red, 1}, {"crop_lines"});
        cv.create_text({20, 20}, QStringLiteral("证件区域"), QFont(), QColor("#808080"),
                       {"crop_template"});
        QCOMPARE(cv.items().size(), size_t(6));
        QCOMPARE(cv.items_with_tag("crop_lines").size(), size_t(3));

        cv.delete_tag("crop_lines");
        QCOMPARE(cv.items().size(), size_t(3));
        QCOMPARE(cv.items()[0].kind, CanvasItem::Image);  // untagged image survives
        QCOMPARE(cv.items()[1].dash, QVector<qreal>({12, 4}));
        QCOMPARE(cv.items()[2].text, QStringLiteral("证件区域"));

        // Painting every kind, the stipple and the dashes included, must not trip anything.
        cv.resize(60, 60);
        QImage shot = cv.grab().toImage();
        QCOMPARE(shot.size(), QSize(60, 60));

        cv.set_display_image(img);
        cv.delete_all();
        cv.drop_display_image();
        QVERIFY(cv.items().empty());
        QVERIFY(cv.display_image().isNull());
    }

    void left_button_events_in_canvas_pixels() {
        Canvas cv;
        cv.resize(200, 200);
        QSignalSpy press(&cv, &Canvas::pressed), drag(&cv, &Canvas::dragged),
            release(&cv, &Canvas::released);
        QTest::mousePress(&cv, Qt::RightButton, {}, {10, 10});
        QTest::mouseRelease(&cv, Qt::RightButton, {}, {10, 10});
        QCOMPARE(press.count(), 0);
        QTest::mousePress(&cv, Qt::LeftButton, {}, {10, 20});
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), cv.mapToGlobal(QPointF(30, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&cv, &move);
        QTest::mouseRelease(&cv, Qt::LeftButton, {}, {50, 60});
        QCOMPARE(press.count(), 1);
        QCOMPARE(press[0][0].toPointF(), QPointF(10, 20));
        QCOMPARE(drag.count(), 1);
        QCOMPARE(drag[0][0].toPointF(), QPointF(30, 40));
        QCOMPARE(release[0][0].toPointF(), QPointF(50, 60));
    }

    void fit_in_canvas_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("A4 page") << QSize(2480, 3507) << QSize(552, 700) << QSize(495, 700)
                                 << QPoint(28, 0);
        QTest::newRow("small source enlarged")
            << QSize(100, 50) << QSize(600, 800) << QSize(600, 300) << QPoint(0, 250);
        QTest::newRow("wide sliver")
            << QSize(5000, 1) << QSize(400, 300) << QSize(400, 1) << QPoint(0, 149);
        QTest::newRow("tall sliver")
            << QSize(1, 5000) << QSize(400, 300) << QSize(1, 300) << QPoint(199, 0);
    }
    void fit_in_canvas() {
        QFETCH(QSize, image);
        QFETCH(QSize, canvas);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        const Fit r =
            fit_rect({image.width(), image.height()}, {canvas.width(), canvas.height()}, true);
        QCOMPARE(QSize(r.size.w, r.size.h), size);
        QCOMPARE(QPoint(r.offset.x, r.offset.y), at);
    }
};

QTEST_MAIN(CanvasTest)
#include "test_canvas.moc"
