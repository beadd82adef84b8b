// The identity-document tab driven through its controls, the mouse and the keyboard, with
// scripted dialogs and a recording spooler. The canvas is fixed at 540 x 760 pixels, the size
// the worked examples use.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "app/app.h"
#include "cli/run_compose.h"
#include "core/id_layout.h"
#include "core/image_alloc.h"
#include "core/quad_warp.h"
#include "fake_dialogs.h"
#include "idcard/crop_geometry.h"
#include "printing/fake_spooler.h"
#include "printing/ui/print_panel.h"
#include "synthetic/card_photos.h"
#include "ui/canvas.h"

using namespace plenvor;
using idcard::Corner;

namespace {

const QString k1 = QStringLiteral("证件1"), k3 = QStringLiteral("证件3");

std::vector<CanvasItem> tagged(const Canvas* cv, const char* tag) {
    return cv->items_with_tag(QString::fromLatin1(tag));
}

const CanvasItem* image_item(const Canvas* cv) {
    for (const auto& it : cv->items())
        if (it.kind == CanvasItem::Image) return &it;
    return nullptr;
}

}  // namespace

class IdTabTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString photo_;  // 4000 x 3000
    QString small_;  // 400 x 300
    QString card_;   // 1600 x 1200, a card the detector finds
    std::unique_ptr<QMainWindow> root_;
    test::DialogLog log_;
    printing::FakeSpooler spooler_;
    std::unique_ptr<App> app_;

    QWidget* tab() { return app_->nb->widget(2); }
    template <class W>
    W* control(const QString& text) {
        for (W* w : tab()->findChildren<W*>())
            if (w->text() == text) return w;
        qFatal("no control %s", qPrintable(text));
    }
    void click(const QString& text) {
        QTest::mouseClick(control<QPushButton>(text), Qt::LeftButton);
    }
    // The slot row's "添加" or "移除" button.
    void click_row(const QString& key, const QString& text) {
        for (QPushButton* b : tab()->findChildren<QPushButton*>())
            if (b->text() == text && b->accessibleDescription() == key)
                return QTest::mouseClick(b, Qt::LeftButton);
        QFAIL("no row button");
    }
    void import(const QString& key, const QString& path) {
        log_.open_answers.push_back({path});
        click_row(key, QStringLiteral("添加"));
    }
    const idcard::DocSlot& slot(const QString& key) { return app_->id_editor.slot(key); }
    bool row_marked(const QString& key) {
        return app_->_id_lbls.at(key)->text().endsWith(QStringLiteral("（已自动裁剪）"));
    }
    bool canvas_marked() {
        const auto note = tagged(cv(), "crop_note");
        return note.size() == 1 && note[0].text == QStringLiteral("（已自动裁剪）");
    }
    // Drags the current slot's corner `c` by `by` canvas pixels.
    void drag_corner(Corner c, QPointF by) {
        const QPointF from = slot(app_->id_editor.side()).corners->at(c);
        press(from);
        move(from + by);
        release(from + by);
    }
    // "预  览", and the first page it shows; a null image when none was made.
    QImage preview_page() {
        app_->_id_pages_cache.clear();
        click(QStringLiteral("预  览"));
        return app_->_id_pages_cache.empty() ? QImage() : app_->_id_pages_cache.page(0);
    }
    // The page of the multi mode for these documents.
    static QImage page_of(const std::vector<QImage>& documents) {
        return id_pages(documents, IdMode::multi, {}, {1057, 683}).front();
    }
    Canvas* cv() { return app_->_id_cv; }
    // The window made wider and taller, the canvas with it (it is fixed at 540 x 760 until then).
    void grow_window() {
        cv()->setMinimumSize(0, 0);
        cv()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        root_->resize(root_->width() + 500, root_->height() + 120);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize now = cv()->size();
        if (now.width() < 800 || now.height() < 800) qFatal("the canvas did not grow");
    }
    void press(QPointF p) { QTest::mousePress(cv(), Qt::LeftButton, {}, p.toPoint()); }
    void move(QPointF p) {
        QMouseEvent e(QEvent::MouseMove, p, cv()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(cv(), &e);
    }
    void release(QPointF p) { QTest::mouseRelease(cv(), Qt::LeftButton, {}, p.toPoint()); }

  private slots:
    void initTestCase() {
        QImage photo(4000, 3000, QImage::Format_RGB888);
        photo.fill(QColor(40, 90, 160));
        photo_ = dir_.filePath(QStringLiteral("身份证 照片.jpg"));
        QVERIFY(photo.save(photo_, "JPEG", 90));
        QImage small(400, 300, QImage::Format_RGB888);
        small.fill(Qt::darkGreen);
        small_ = dir_.filePath(QStringLiteral("银行卡.png"));
        QVERIFY(small.save(small_));
        synthetic::PhotoRequest request;
        request.seed = 7;
        request.size = QSize(1600, 1200);
        card_ = dir_.filePath(QStringLiteral("card.png"));
        QVERIFY(synthetic::make_card_photo(request).image.save(card_));
    }

    void init() {
        log_ = {};
        spooler_ = {};
        spooler_.names = {"Office"};
        spooler_.default_name = "Office";
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &spooler_;
        app_ = std::make_unique<App>(root_.get(), std::move(services));
        root_->show();
        app_->nb->setCurrentIndex(2);
        cv()->setFixedSize(540, 760);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    void cleanup() {
        app_.reset();
        root_.reset();
    }

    void start_up_state() {
        QCOMPARE(app_->nb->tabText(2), QStringLiteral("  证件打印  "));
        for (const QString& key : idcard::id_keys()) {
            QVERIFY(!slot(key).src && !slot(key).has_crop() && slot(key).rot == 0);
            QCOMPARE(app_->_id_lbls.at(key)->text(), QStringLiteral("请添加相应证件"));
            QVERIFY(app_->_id_lbls.at(key)->styleSheet().contains("#BBBBBB"));
        }
        QCOMPARE(app_->id_editor.side(), k1);
        QVERIFY(control<QRadioButton>(k1)->isChecked());
        QCOMPARE(app_->id_editor.active_corner(), Corner::tl);
        QVERIFY(control<QRadioButton>(QStringLiteral("左上"))->isChecked());
        QCOMPARE(app_->_id_type_combo->currentText(), QStringLiteral("身份证"));
        QCOMPARE(app_->_id_type_combo->count(), 4);
        QCOMPARE(app_->_id_cw_e->text(), QStringLiteral("89.5"));
        QCOMPARE(app_->_id_ch_e->text(), QStringLiteral("57.9"));
        QVERIFY(app_->_id_cw_e->isReadOnly() && app_->_id_ch_e->isReadOnly());
        QCOMPARE(app_->_id_size_hint->text(),
                 QStringLiteral("身份证/银行卡类，实际尺寸: W85.5×H53.9mm；"));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral(" 0°"));
        QCOMPARE(app_->_id_mode, QStringLiteral("multi"));
        QVERIFY(control<QRadioButton>(QStringLiteral("多证件上下排版（每页2张上下居中排版）"))
                    ->isChecked());
        QVERIFY(!app_->_id_wm_on);
        QCOMPARE(app_->_id_wm_tx, QStringLiteral("仅供XX使用"));
        QCOMPARE(app_->_id_pg_lbl->text(), QStringLiteral("预览打印：共 0 页"));
        QVERIFY(cv()->items().empty());
    }

    void every_control_has_a_name() {
        for (QWidget* w : tab()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(tab()) || !w->focusPolicy()) continue;
            // The text field inside a spin box or combo box is named through its owner.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            const auto* button = qobject_cast<QAbstractButton*>(w);
            const QString name = button ? button->text() : w->accessibleName();
            QVERIFY2(!name.isEmpty(), w->metaObject()->className());
        }
        QCOMPARE(cv()->accessibleName(), QStringLiteral("证件裁剪区域"));
    }

    // A screen reader hears a label's accessible name: it must be the text the label shows,
    // also once the text has changed.
    void labels_are_heard_as_they_read() {
        import(k1, small_);
        click(QStringLiteral("↷"));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral("1°"));
        QCOMPARE(app_->_id_rot_lbl->accessibleDescription(), QStringLiteral("旋转角度"));
        for (int tab = 0; tab < app_->nb->count(); ++tab) app_->nb->setCurrentIndex(tab);
        for (QLabel* label : root_->findChildren<QLabel*>()) {
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(label);
            QVERIFY(heard);
            QCOMPARE(heard->text(QAccessible::Name), label->text());
        }
    }

    void types_and_size_fields() {
        QComboBox* type = app_->_id_type_combo;
        type->setCurrentText(QStringLiteral("户口簿"));
        QCOMPARE(app_->_id_cw_e->text(), QStringLiteral("155.0"));
        QCOMPARE(app_->_id_ch_e->text(), QStringLiteral("120.0"));
        QVERIFY(app_->_id_cw_e->isReadOnly());
        QCOMPARE(app_->_get_crop_dims(), (idcard::SizeMm{155.0, 120.0}));
        type->setCurrentText(QStringLiteral("自定义"));
        QVERIFY(!app_->_id_cw_e->isReadOnly() && !app_->_id_ch_e->isReadOnly());
        QCOMPARE(app_->_id_cw_e->text(), QStringLiteral("155.0"));
        app_->_id_cw_e->clear();
        QTest::keyClicks(app_->_id_cw_e, "100");
        app_->_id_ch_e->setText(QStringLiteral("70"));
        QCOMPARE(app_->_get_crop_dims(), (idcard::SizeMm{100, 70}));
        app_->_id_cw_e->clear();
        QCOMPARE(app_->_get_crop_dims(), (idcard::SizeMm{89.5, 57.9}));
        type->setCurrentText(QStringLiteral("银行卡"));
        QCOMPARE(app_->_id_cw_e->text(), QStringLiteral("89.5"));
        QVERIFY(app_->_id_cw_e->isReadOnly());
    }

    // The photo of the worked example: s = 0.135, shown at 540 x 405 from (0, 177), the frame
    // 439 x 277 centred at (270, 380), default corners 25.698 px inside; the crop of the default
    // corners is the rectangle (190, 190)-(3809, 2809) warped to 1057 x 683, shown at 460 x 297
    // with its text at 57 pt.
    void source_and_cropped_views_as_in_the_example() {
        import(k1, photo_);
        QCOMPARE(log_.requests.back().kind, QStringLiteral("open1"));
        QCOMPARE(log_.requests.back().title, QStringLiteral("导入证件1图片或PDF"));
        QVERIFY(log_.requests.back().filter.contains("*.pdf"));
        QVERIFY(log_.boxes.empty());
        QCOMPARE(app_->_id_lbls.at(k1)->text(), QStringLiteral("身份证 照片.jpg"));
        QVERIFY(app_->_id_lbls.at(k1)->styleSheet().contains("black"));

        const idcard::DisplayMap map = *slot(k1).disp;
        QCOMPARE(map.s, 0.135);
        QCOMPARE(QSize(map.w, map.h), QSize(540, 405));
        QCOMPARE(map.o, QPoint(0, 177));
        QVERIFY(std::abs(map.mm_to_px - 460 / 89.5) < 1e-12);
        const CanvasItem* img = image_item(cv());
        QVERIFY(img && img->tags.isEmpty());
        QCOMPARE(img->image.size(), QSize(540, 405));
        QCOMPARE(img->points.first().toPoint(), QPoint(0, 177));
        QCOMPARE(cv()->display_image().size(), QSize(540, 405));

        const auto frame = tagged(cv(), "crop_template");
        QCOMPARE(frame.size(), size_t(10));  // the rectangle, eight mark lines, the text
        QCOMPARE(frame[0].kind, CanvasItem::Rectangle);
        QCOMPARE(QRectF(frame[0].points[0], frame[0].points[1]), QRectF(51, 242, 439, 277));
        QCOMPARE(frame[0].dash, QVector<qreal>({12, 4}));
        QCOMPARE(frame[1].points, QPolygonF({{51, 242}, {66, 242}}));  // horizontal first
        QCOMPARE(frame[2].points, QPolygonF({{51, 242}, {51, 257}}));
        QCOMPARE(frame[1].width, 3.0);
        QCOMPARE(frame[9].text, QStringLiteral("证件区域"));
        QCOMPARE(frame[9].points.first(), QPointF(270, 380));
        QCOMPARE(frame[9].font.pointSize(), 24);
        QVERIFY(frame[9].font.bold());

        const auto overlay = tagged(cv(), "crop_lines");
        QCOMPARE(overlay.size(), size_t(12));
        for (int i = 0; i < 4; ++i) QVERIFY(overlay[i].stipple && !overlay[i].outline.isValid());
        QCOMPARE(overlay[4].outline, QColor("#00BB00"));
        QCOMPARE(overlay[4].width, 3.0);
        const double inset = 5 * 460 / 89.5;
        const QPointF tl(inset, 177 + inset);
        QCOMPARE(slot(k1).corners->tl, tl);
        QCOMPARE(QRectF(overlay[8].points[0], overlay[8].points[1]),
                 QRectF(tl - QPointF(7, 7), QSizeF(14, 14)));  // the selected corner
        QCOMPARE(QRectF(overlay[9].points[0], overlay[9].points[1]).width(), 10.0);
        QCOMPARE(overlay[9].fill, QColor(Qt::red));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral("0°"));

        click(QStringLiteral("✄ 裁剪确认"));
        const QImage& crop = slot(k1).crp;
        QCOMPARE(crop.size(), QSize(1057, 683));
        QCOMPARE(crop, warp_quad(slot(k1).src->image,
                                 {{190, 190}, {190, 2809}, {3809, 2809}, {3809, 190}}, 1057, 683));
        QVERIFY(!slot(k1).disp);
        QCOMPARE(image_item(cv())->image.size(), QSize(460, 297));
        QCOMPARE(image_item(cv())->points.first().toPoint(), QPoint(40, 231));
        const auto cropped = tagged(cv(), "crop_template");
        QCOMPARE(cropped[0].dash, QVector<qreal>({8, 4}));
        QCOMPARE(cropped.back().font.pointSize(), 57);
        QVERIFY(tagged(cv(), "crop_lines").empty());

        click(QStringLiteral("✄ 裁剪确认"));  // the cropped view: nothing happens
        QVERIFY(log_.boxes.empty());
        QCOMPARE(slot(k1).crp, crop);

        // A click anywhere on the cropped view discards the crop and brings the corners back.
        const idcard::CornerQuad corners = *slot(k1).corners;
        press({5, 5});
        release({5, 5});
        QVERIFY(!slot(k1).has_crop());
        QCOMPARE(*slot(k1).corners, corners);
        QCOMPARE(tagged(cv(), "crop_lines").size(), size_t(12));
    }

    void household_register_views() {
        app_->_id_type_combo->setCurrentText(QStringLiteral("户口簿"));
        import(k1, small_);
        const auto frame = tagged(cv(), "crop_template");
        const QRectF r(frame[0].points[0], frame[0].points[1]);
        QCOMPARE(r.size(), QSizeF(445, 341));
        click(QStringLiteral("✄ 裁剪确认"));
        QCOMPARE(slot(k1).crp.size(), QSize(1830, 1417));
        QCOMPARE(image_item(cv())->image.size(), QSize(460, 356));
    }

    void mouse_grabs_drags_and_clamps() {
        import(k1, photo_);
        const idcard::CornerQuad start = *slot(k1).corners;
        // 12 px from br grabs it (the radio follows); the first move puts it under the pointer.
        press(QPointF(std::round(start.br.x()), std::round(start.br.y()) - 11));
        QCOMPARE(app_->id_editor.active_corner(), Corner::br);
        QVERIFY(control<QRadioButton>(QStringLiteral("右下"))->isChecked());
        move({300, 500});
        QCOMPARE(slot(k1).corners->br, QPointF(300, 500));
        // Past the displayed image's edges it stops on them; the far edges are reachable.
        move({900, 900});
        QCOMPARE(slot(k1).corners->br, QPointF(540, 177 + 405));
        release({900, 900});
        move({10, 10});  // no button held: no drag
        QCOMPARE(slot(k1).corners->br, QPointF(540, 582));
        // 13 px from every corner grabs nothing.
        press(start.tl + QPointF(13, 0));
        move({100, 300});
        QCOMPARE(*slot(k1).corners, start.with(Corner::br, {540, 582}));
    }

    void steps_and_arrow_keys() {
        import(k1, photo_);
        const double step = 0.1 * 460 / 89.5;
        const QPointF tl = slot(k1).corners->tl;
        click(QStringLiteral("▶"));
        QCOMPARE(slot(k1).corners->tl, tl + QPointF(step, 0));
        control<QRadioButton>(QStringLiteral("左下"))->click();
        QCOMPARE(app_->id_editor.active_corner(), Corner::bl);
        const QPointF bl = slot(k1).corners->bl;

        // Keys reach the corner whichever control has the focus, unless it edits text.
        cv()->setFocus();
        QTest::keyClick(cv(), Qt::Key_Down);
        QCOMPARE(slot(k1).corners->bl, bl + QPointF(0, step));
        control<QRadioButton>(k3)->setFocus();
        QTest::keyClick(control<QRadioButton>(k3), Qt::Key_Up);
        QCOMPARE(slot(k1).corners->bl, bl);
        QCOMPARE(app_->id_editor.side(), k1);  // the slot radios did not move

        QLineEdit* watermark = nullptr;
        for (QLineEdit* e : tab()->findChildren<QLineEdit*>())
            if (e->text() == QStringLiteral("仅供XX使用")) watermark = e;
        QVERIFY(watermark);
        watermark->setFocus();
        watermark->setCursorPosition(3);
        QTest::keyClick(watermark, Qt::Key_Left);
        QCOMPARE(watermark->cursorPosition(), 2);
        QCOMPARE(slot(k1).corners->bl, bl);
        app_->_inv_pv->copies_spin()->setFocus();
        QTest::keyClick(app_->_inv_pv->copies_spin(), Qt::Key_Up);
        QCOMPARE(slot(k1).corners->bl, bl);

        // On another tab the keys do nothing here.
        app_->nb->setCurrentIndex(0);
        QTest::keyClick(app_->_inv_lb, Qt::Key_Right);
        QCOMPARE(slot(k1).corners->bl, bl);

        // "◀" at the left edge of the displayed image stays on it.
        app_->nb->setCurrentIndex(2);
        for (int i = 0; i < 60; ++i) click(QStringLiteral("◀"));
        QCOMPARE(slot(k1).corners->bl.x(), 0.0);
    }

    void turns_and_the_rotation_label() {
        click(QStringLiteral("↺ 旋转"));  // without a source: the one turn that warns
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("提示"));
        QCOMPARE(log_.boxes[0].text, QStringLiteral("请先导入图片。"));
        click(QStringLiteral("↶"));  // silently nothing
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral(" 0°"));

        import(k1, small_);
        click(QStringLiteral("↶"));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral("359°"));
        QCOMPARE(slot(k1).rot, 359);
        for (int i = 0; i < 4; ++i) click(QStringLiteral("↶"));
        QCOMPARE(slot(k1).rot, 355);
        for (int i = 0; i < 12; ++i) click(QStringLiteral("↷"));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral("7°"));

        // A degree turn keeps a confirmed crop for the pages; a quarter turn drops it and the
        // fine rotation.
        click(QStringLiteral("✄ 裁剪确认"));
        click(QStringLiteral("↷"));
        QVERIFY(slot(k1).has_crop());
        QVERIFY(slot(k1).disp);
        click(QStringLiteral("↺ 旋转"));
        QVERIFY(!slot(k1).has_crop());
        QCOMPARE(slot(k1).rot, 0);
        QCOMPARE(slot(k1).src->image.size(), QSize(300, 400));
        QCOMPARE(app_->_id_rot_lbl->text(), QStringLiteral("0°"));
    }

    void automatic_corners_button() {
        click(QStringLiteral("自动识别"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("请先导入图片。"));

        // A photographed card: the corners start around it, not on the default frame.
        import(k3, card_);
        QVERIFY(*slot(k3).corners != idcard::default_corners(*slot(k3).disp));

        import(k1, photo_);  // a flat photo: no card in it, the default corners
        const idcard::CornerQuad defaults = *slot(k1).corners;
        QCOMPARE(defaults, idcard::default_corners(*slot(k1).disp));
        click(QStringLiteral("自动识别"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("提示"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("未能自动识别证件边缘，请手动调整角点。"));
        QCOMPARE(*slot(k1).corners, defaults);
    }

    // A card found in the photo and left as found is cut for the pages exactly as "✄ 裁剪确认"
    // cuts it, and the row and the canvas say so; without a card the whole photo is used.
    void a_detected_card_is_cropped_for_the_pages() {
        import(k1, card_);
        QCOMPARE(app_->_id_lbls.at(k1)->text(), QStringLiteral("card.png（已自动裁剪）"));
        QVERIFY(canvas_marked());
        const QImage automatic = preview_page();
        QVERIFY(log_.choices.empty() && log_.boxes.empty());
        QVERIFY(automatic != page_of({slot(k1).src->image}));
        // Printing sends that same page.
        QTRY_VERIFY(app_->_printers.has_value());
        click(QStringLiteral("打  印"));
        QCOMPARE(spooler_.pages.size(), size_t(1));
        const auto& printed = spooler_.pages[0].rgb;
        QCOMPARE(printed.size(), size_t(automatic.sizeInBytes()));
        QVERIFY(std::equal(printed.begin(), printed.end(), automatic.constBits()));
        log_.boxes.clear();  // the message that the job was sent

        click(QStringLiteral("✄ 裁剪确认"));
        QVERIFY(slot(k1).has_crop());
        QCOMPARE(app_->_id_lbls.at(k1)->text(), QStringLiteral("card.png"));
        QCOMPARE(preview_page(), automatic);

        // A photo without a card keeps its whole image, unmarked.
        import(k1, small_);
        QVERIFY(!row_marked(k1) && !canvas_marked());
        QCOMPARE(preview_page(), page_of({slot(k1).src->image}));
        QVERIFY(log_.choices.empty());
    }

    // The tool's --auto-crop cuts the same card from the same photo to the same pixels.
    void the_tool_cuts_the_same_page() {
        import(k1, card_);
        const QImage window = preview_page();
        const QString out = dir_.filePath(QStringLiteral("tool-pages"));
        const ComposeRun run = run_compose({"id", "--auto-crop", "--png-dir", out, card_});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QImage tool =
            QImage(out + QStringLiteral("/page-001.png")).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(tool, window);
    }

    // What keeps the pages cutting the slot from its detected corners, step by step.
    void what_keeps_the_automatic_crop() {
        import(k1, card_);
        const struct {
            const char* name;
            std::function<void()> act;
            bool automatic;
        } steps[] = {
            {"another corner chosen",
             [&] { control<QRadioButton>(QStringLiteral("右下"))->click(); }, true},
            {"a press on a corner without a move",
             [&] {
                 press(slot(k1).corners->tl);
                 release(slot(k1).corners->tl);
             },
             true},
            {"switching away and back",
             [&] {
                 control<QRadioButton>(k3)->click();
                 control<QRadioButton>(k1)->click();
             },
             true},
            {"a step", [&] { click(QStringLiteral("▶")); }, false},
            {"自动识别", [&] { click(QStringLiteral("自动识别")); }, true},
            {"a drag",
             [&] {
                 drag_corner(Corner::tl, {-4, 3});
             },
             false},
            {"自动识别 again", [&] { click(QStringLiteral("自动识别")); }, true},
            // A degree turn puts the default corners down; the card is not looked for again.
            {"a degree turn", [&] { click(QStringLiteral("↷")); }, false},
            {"自动识别 in the turn", [&] { click(QStringLiteral("自动识别")); }, true},
            // A quarter turn looks for the card in the turned photo.
            {"a quarter turn", [&] { click(QStringLiteral("↺ 旋转")); }, true},
            {"a confirmed crop", [&] { click(QStringLiteral("✄ 裁剪确认")); }, false},
            {"the crop clicked away",
             [&] {
                 press({5, 5});
                 release({5, 5});
             },
             true},
            {"removed", [&] { click_row(k1, QStringLiteral("移除")); }, false},
        };
        for (const auto& step : steps) {
            step.act();
            QVERIFY2(app_->id_editor.auto_cropped(k1) == step.automatic, step.name);
            QVERIFY2(row_marked(k1) == step.automatic, step.name);
            QVERIFY2(canvas_marked() == step.automatic, step.name);
        }
        QVERIFY(log_.boxes.empty());
    }

    // Corners moved and not confirmed: preview, print and save ask once per action, naming
    // every such slot; closing the box stops the action, "按原图继续" uses the photo as it is
    // for that action only, "裁剪并继续" confirms the crops first.
    void moved_corners_are_asked_about_once_per_action() {
        const QStringList buttons = {QStringLiteral("裁剪并继续"), QStringLiteral("按原图继续")};
        import(k1, card_);
        import(k3, card_);
        drag_corner(Corner::tl, {6, 4});
        QVERIFY(!row_marked(k3) && !canvas_marked());

        click(QStringLiteral("▼ 下一页"));  // no pages yet: it previews, so it asks
        QCOMPARE(log_.choices.size(), size_t(1));
        QCOMPARE(log_.choices[0].msg.title, QStringLiteral("提示"));
        QCOMPARE(log_.choices[0].msg.text, QStringLiteral("证件3 的角点已调整但尚未裁剪确认"));
        QCOMPARE(log_.choices[0].choices, buttons);
        QVERIFY(app_->_id_pages_cache.empty());  // closed: no preview

        log_.choose_answers = {1};
        const QImage as_is = preview_page();
        QCOMPARE(log_.choices.size(), size_t(2));
        QVERIFY(!slot(k3).has_crop());
        // Slot 1 still cut from its detected corners; slot 3 whole, as the pages took it before.
        QCOMPARE(as_is, page_of({app_->id_editor.page_image(k1), slot(k3).src->image}));
        click(QStringLiteral("▼ 下一页"));  // stepping through pages made asks nothing
        QCOMPARE(log_.choices.size(), size_t(2));

        log_.choose_answers = {0};
        const QImage cropped = preview_page();
        QCOMPARE(log_.choices.size(), size_t(3));  // the answer was for the last action only
        QVERIFY(slot(k3).has_crop());
        const QImage crop = slot(k3).crp;
        QCOMPARE(cropped, page_of({app_->id_editor.page_image(k1), crop}));
        click(QStringLiteral("✄ 裁剪确认"));  // the same corners cut the same crop
        QCOMPARE(slot(k3).crp, crop);
        preview_page();
        QCOMPARE(log_.choices.size(), size_t(3));  // confirmed: nothing to ask

        // Two slots moved: one box names both; closed, nothing is printed or saved.
        control<QRadioButton>(k1)->click();
        click(QStringLiteral("▶"));
        control<QRadioButton>(k3)->click();
        click(QStringLiteral("▶"));
        QTRY_VERIFY(app_->_printers.has_value());
        click(QStringLiteral("打  印"));
        QCOMPARE(log_.choices.back().msg.text,
                 QStringLiteral("证件1、证件3 的角点已调整但尚未裁剪确认"));
        QVERIFY(spooler_.documents.empty());
        click(QStringLiteral("另存PDF"));
        for (QAction* a : root_->menuBar()->actions().front()->menu()->actions())
            if (a->text() == QStringLiteral("另存PDF…")) a->trigger();
        QCOMPARE(log_.choices.size(), size_t(6));
        for (const auto& r : log_.requests) QVERIFY(r.kind != QStringLiteral("save"));

        // Moved default corners of a photo without a card are asked about too.
        click_row(k1, QStringLiteral("移除"));
        click_row(k3, QStringLiteral("移除"));
        import(QStringLiteral("证件2"), small_);
        drag_corner(Corner::br, {-20, -20});
        log_.choose_answers = {1};
        preview_page();
        QCOMPARE(log_.choices.back().msg.text, QStringLiteral("证件2 的角点已调整但尚未裁剪确认"));
        QVERIFY(log_.boxes.empty());

        // A crop "✄ 裁剪确认" would refuse stops the action with its warning.
        drag_corner(Corner::tl, {1000, 0});  // both left corners past the right ones
        drag_corner(Corner::bl, {1000, 0});
        log_.choose_answers = {0};
        QVERIFY(preview_page().isNull());
        QCOMPARE(log_.boxes.back().text, QStringLiteral("证件2：裁剪区域太小，请重新选择。"));
        QVERIFY(!slot("证件2").has_crop());
    }

    // The window made larger after the corners were put down, and the slot drawn again: the
    // photo moves and grows under them, and they must stay on the same points of it. Each case
    // is run twice, without and with the change of size, and must give the same slot state, the
    // same pages and the same crop.
    void corners_stay_on_the_photo_when_the_window_changes_size() {
        struct Outcome {
            bool automatic = false;
            QStringList unconfirmed;
            idcard::SourceQuad corners;
            QImage page, crop;
        };
        struct Case {
            const char* name;
            QString photo;
            std::function<void()> mark;  // after the import, at the first size
            std::function<void()> show;  // then, after the change of size if there is one
            bool automatic;
        };
        const auto switch_away_and_back = [&] {
            control<QRadioButton>(k3)->click();
            control<QRadioButton>(k1)->click();
        };
        const auto click_canvas = [&] {
            press({5, 5});
            release({5, 5});
        };
        const Case cases[] = {
            {"detected, untouched", card_, [] {}, switch_away_and_back, true},
            {"detected, dragged", card_,
             [&] {
                 drag_corner(Corner::tl, {-9, 6});
             },
             switch_away_and_back, false},
            {"detected, stepped", card_,
             [&] {
                 for (int i = 0; i < 5; ++i) click(QStringLiteral("▼"));
             },
             switch_away_and_back, false},
            {"default corners", photo_, [] {}, switch_away_and_back, false},
            {"default corners, dragged", small_,
             [&] {
                 drag_corner(Corner::br, {-30, -12});
             },
             switch_away_and_back, false},
            {"a crop clicked away on the new size", card_,
             [&] { click(QStringLiteral("✄ 裁剪确认")); }, click_canvas, true},
            {"dragged, cropped, clicked away on the new size", card_,
             [&] {
                 drag_corner(Corner::br, {7, 5});
                 click(QStringLiteral("✄ 裁剪确认"));
             },
             click_canvas, false},
            // Not drawn again: the canvas keeps the old drawing, and the pages its mapping.
            {"not drawn again", card_, [] {}, [] {}, true},
        };
        const auto run = [&](const Case& c, bool resize) {
            cleanup();
            init();
            import(k1, c.photo);
            c.mark();
            if (resize) grow_window();
            c.show();
            Outcome o;
            o.automatic = app_->id_editor.auto_cropped(k1);
            o.unconfirmed = app_->id_editor.unconfirmed_slots();
            const idcard::DocSlot& s = slot(k1);
            if (s.disp) o.corners = idcard::c2i(*s.corners, *s.disp, s.turned_size());
            log_.choose_answers = {1};  // moved corners: the photo as it is
            o.page = preview_page();
            click(QStringLiteral("✄ 裁剪确认"));
            o.crop = slot(k1).crp;
            if (!log_.boxes.empty()) qFatal("%s", qPrintable(log_.boxes.front().text));
            return o;
        };
        for (const Case& c : cases) {
            const Outcome before = run(c, false), after = run(c, true);
            QVERIFY2(before.automatic == c.automatic, c.name);
            QVERIFY2(after.automatic == c.automatic, c.name);
            QVERIFY2(after.unconfirmed == before.unconfirmed, c.name);
            QVERIFY2(after.corners == before.corners, c.name);
            QVERIFY2(!after.page.isNull() && after.page == before.page, c.name);
            QVERIFY2(!after.crop.isNull() && after.crop == before.crop, c.name);
        }
    }

    // A step is 0.1 mm of the reference frame the canvas shows: the old frame's while the old
    // drawing is shown, the new one's once the slot is drawn at the new size.
    void a_step_is_a_tenth_of_a_millimetre_of_the_frame_shown() {
        import(k1, photo_);
        const auto step_right = [&] {
            const double x = slot(k1).corners->tl.x();
            click(QStringLiteral("▶"));
            return slot(k1).corners->tl.x() - x;
        };
        grow_window();
        QCOMPARE(step_right(), 0.1 * 460 / 89.5);
        control<QRadioButton>(k3)->click();
        control<QRadioButton>(k1)->click();
        const double mm_to_px = idcard::frame_scale(cv()->layout_size(), {89.5, 57.9});
        QVERIFY(mm_to_px > 460 / 89.5);
        const auto frame = tagged(cv(), "crop_template");
        QCOMPARE(frame[0].points[1].x() - frame[0].points[0].x(), double(int(85.5 * mm_to_px)));
        QCOMPARE(step_right(), 0.1 * mm_to_px);
    }

    void running_out_of_memory_leaves_the_slot() {
        import(k1, small_);
        click(QStringLiteral("✄ 裁剪确认"));
        press({5, 5});  // back to the source view, the crop dropped
        const idcard::DocSlot before = slot(k1);
        for (const char* button : {"↺ 旋转", "↷", "✄ 裁剪确认"}) {
            fail_image_allocation(1);
            click(QString::fromUtf8(button));
            fail_image_allocation(0);
            QCOMPARE(log_.boxes.size(), size_t(1));
            QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
            QVERIFY(log_.boxes[0].text.startsWith(QStringLiteral("内存不足，无法完成：")));
            log_.boxes.clear();
            QCOMPARE(slot(k1).src->image.cacheKey(), before.src->image.cacheKey());
            QCOMPARE(slot(k1).rot, before.rot);
            QCOMPARE(slot(k1).corners, before.corners);
            QVERIFY(!slot(k1).has_crop());
        }
    }

    void slots_import_remove_and_switch() {
        import(k1, photo_);
        import(k3, small_);
        QCOMPARE(app_->id_editor.side(), k3);
        QVERIFY(control<QRadioButton>(k3)->isChecked());
        QCOMPARE(image_item(cv())->image.size(), QSize(540, 405));  // 400 x 300 enlarged

        // A PDF named in capitals is read as a PDF and labelled so.
        const QString pdf = dir_.filePath(QStringLiteral("户口本.PDF"));
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages"
                "/Kids[3 0 R]/Count 1>>endobj 3 0 obj<</Type/Page/Parent 2 0 R/MediaBox"
                "[0 0 72 72]>>endobj trailer<</Root 1 0 R>>");
        }
        import(QStringLiteral("证件2"), pdf);
        QCOMPARE(app_->_id_lbls.at("证件2")->text(), QStringLiteral("户口本.PDF [PDF]"));
        QCOMPARE(slot("证件2").src->image.size(), QSize(300, 300));

        // A file that cannot be read: the box, and the slot as it was.
        const QString bad = dir_.filePath(QStringLiteral("坏.png"));
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an image");
        }
        const QImage before = slot(k3).src->image;
        import(k3, bad);
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
        QVERIFY(log_.boxes[0].text.startsWith(QStringLiteral("无法打开:\n") + bad + '\n'));
        QCOMPARE(slot(k3).src->image, before);
        QCOMPARE(app_->_id_lbls.at(k3)->text(), QStringLiteral("银行卡.png"));

        // Removing another slot leaves the canvas.
        const size_t items = cv()->items().size();
        click_row(k1, QStringLiteral("移除"));
        QVERIFY(!slot(k1).src);
        QCOMPARE(app_->_id_lbls.at(k1)->text(), QStringLiteral("请添加相应证件"));
        QCOMPARE(cv()->items().size(), items);

        // Switching to an empty slot clears the canvas; to one with a crop shows its source.
        control<QRadioButton>(k3)->click();
        click(QStringLiteral("✄ 裁剪确认"));
        control<QRadioButton>(QStringLiteral("证件4"))->click();
        QVERIFY(cv()->items().empty());
        control<QRadioButton>(k3)->click();
        QVERIFY(slot(k3).has_crop() && slot(k3).disp);
        QCOMPARE(tagged(cv(), "crop_lines").size(), size_t(12));

        // Removing the current slot clears the canvas and keeps it current.
        click_row(k3, QStringLiteral("移除"));
        QVERIFY(cv()->items().empty());
        QCOMPARE(app_->id_editor.side(), k3);
    }

    void dropped_files_go_into_their_slot() {
        auto drop = [](QWidget* target, const QString& path) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter({2, 2}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDropEvent ev({2, 2}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &ev);
        };
        drop(app_->_id_lbls.at(k3)->parentWidget(), small_);
        QVERIFY(slot(k3).src);
        QCOMPARE(app_->id_editor.side(), k3);
        drop(cv(), photo_);
        QCOMPARE(slot(k3).src->image.size(), QSize(4000, 3000));
    }

    void pages_preview_print_and_save() {
        click(QStringLiteral("▼ 下一页"));  // no pages yet: a preview, which warns
        QCOMPARE(log_.boxes.back().title, QStringLiteral("提示"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("请至少导入一张证件图片。"));

        import(QStringLiteral("证件2"), photo_);
        import(QStringLiteral("证件4"), small_);
        control<QRadioButton>(QStringLiteral("证件2"))->click();
        click(QStringLiteral("预  览"));
        QCOMPARE(app_->_id_pages_cache.size(), size_t(1));
        QCOMPARE(app_->_id_pg_lbl->text(), QStringLiteral("预览打印：第 1/1 页"));
        QCOMPARE(image_item(cv())->image.size(), QSize(537, 760));  // the page on the canvas
        // The editor still works on the slot: a press on a corner draws the overlay on top.
        press(slot("证件2").corners->tl);
        QCOMPARE(tagged(cv(), "crop_lines").size(), size_t(12));
        QCOMPARE(image_item(cv())->image.size(), QSize(537, 760));

        control<QCheckBox>(QStringLiteral("启用水印"))->click();
        QVERIFY(app_->_id_wm_on);
        QTRY_VERIFY(app_->_printers.has_value());
        click(QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("证件打印任务已发送（共 1 页）。"));
        QCOMPARE(spooler_.documents.size(), size_t(1));
        QCOMPARE(QSize(spooler_.pages.at(0).width, spooler_.pages.at(0).height), QSize(2480, 3507));
        QCOMPARE(spooler_.pages.at(0).scaling, printing::Scaling::kActualSize);  // on at start

        click(QStringLiteral("另存PDF"));
        QCOMPARE(log_.requests.back().proposed, QStringLiteral("证件.pdf"));
        QVERIFY(log_.choices.empty());  // photos without a card, corners untouched
    }
};

QTEST_MAIN(IdTabTest)
#include "test_id_tab.moc"
