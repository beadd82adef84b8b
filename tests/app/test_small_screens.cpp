// The window on the screen it is given (the offscreen platform's screen, sized by the test's
// configuration: a laptop's 1366 x 768 or 1280 x 720, or a desktop's 1920 x 1080): where it
// starts and how large, that a size remembered on a larger screen is brought within this one,
// and that every tab shows each caption, choice and label whole and inside the window,
// scrolling its column where the screen is too short rather than squeezing its controls.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "app/window_fit.h"
#include "fake_dialogs.h"
#include "printing/fake_spooler.h"
#include "printing/ui/print_panel.h"
#include "synthetic/card_photos.h"
#include "ui/controls.h"

using namespace plenvor;

namespace {

const QSize kNominal(900, 860);
const QSize kMinimum(860, 780);

QRect screen_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

bool nominal_fits(const QMainWindow& w) {
    const QMargins frame(w.geometry().left() - w.frameGeometry().left(),
                         w.geometry().top() - w.frameGeometry().top(),
                         w.frameGeometry().right() - w.geometry().right(),
                         w.frameGeometry().bottom() - w.geometry().bottom());
    return kNominal.grownBy(frame).height() <= screen_area().height() &&
           kNominal.grownBy(frame).width() <= screen_area().width();
}

// The scroll area `w` lies in, if any: its content may lie below the fold.
const QScrollArea* scrolled_in(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<const QScrollArea*>(p)) return area;
    return nullptr;
}

// The size `w` needs to show its text whole. A push button's own hint adds a least width
// that has nothing to do with its text, so its need is the text with the style's margins.
QSize text_needs(const QWidget* w) {
    const auto* button = qobject_cast<const QPushButton*>(w);
    if (!button) return w->minimumSizeHint();
    const QStyle* style = w->style();
    const int text = w->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    return {text + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w),
            w->minimumSizeHint().height()};
}

// What is wrong with how `w` is shown, or nothing: it must have at least the size its text
// needs, lie whole inside every widget it is drawn in up to the window (a scroll area's
// content counts as the area), and a scroll area must let every part of its content be seen.
QString fault(const QWidget* w, const QWidget* window) {
    const QString name =
        QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(w->metaObject()->className()),
                 qobject_cast<const QAbstractButton*>(w)
                     ? static_cast<const QAbstractButton*>(w)->text()
                 : qobject_cast<const QLabel*>(w) ? static_cast<const QLabel*>(w)->text()
                                                  : QString());
    const QSize need = text_needs(w);
    if (w->width() < need.width() || w->height() < need.height())
        return QStringLiteral("%1 is %2 x %3, its text needs %4 x %5")
            .arg(name)
            .arg(w->width())
            .arg(w->height())
            .arg(need.width())
            .arg(need.height());
    const QScrollArea* area = scrolled_in(w);
    const QWidget* stop = area ? area->widget() : window;
    for (const QWidget* p = w; p != stop; p = p->parentWidget()) {
        const QRect inside = p->parentWidget()->rect();
        if (!inside.contains(p->geometry()))
            return QStringLiteral("%1 sticks out of its %2 (%3,%4 %5 x %6 in %7 x %8)")
                .arg(name, QString::fromLatin1(p->parentWidget()->metaObject()->className()))
                .arg(p->x())
                .arg(p->y())
                .arg(p->width())
                .arg(p->height())
                .arg(inside.width())
                .arg(inside.height());
    }
    if (area) {
        if (const QString outer = fault(area, window); !outer.isEmpty()) return outer;
        const int hidden = area->widget()->height() - area->viewport()->height();
        if (hidden > area->verticalScrollBar()->maximum() ||
            area->widget()->width() > area->viewport()->width())
            return name + QStringLiteral(" lies in a column that cannot be scrolled to it");
    }
    return {};
}

}  // namespace

class SmallScreensTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    test::DialogLog log_;
    printing::FakeSpooler spooler_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<QMainWindow> root_;
    std::unique_ptr<App> app_;

    void start() {
        store_ = std::make_unique<QSettings>(dir_.filePath("Plenvor.conf"), QSettings::IniFormat);
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &spooler_;
        services.settings = store_.get();
        app_ = std::make_unique<App>(root_.get(), std::move(services));
        root_->show();
        QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
        QTest::qWait(100);  // the frame is known once the window is shown
    }
    void stop() {
        app_.reset();
        root_.reset();
        store_.reset();
    }

    // Fills the list, previews in a mode that leaves a file out, then changes the mode: both
    // lines under the pages then have their text.
    void show_both_page_lines(int tab) {
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            QImage img(300, 200, QImage::Format_RGB888);
            img.fill(Qt::darkCyan);
            paths << dir_.filePath(QStringLiteral("票据 %1.png").arg(i));
            QVERIFY(img.save(paths.back()));
        }
        QWidget* page = app_->nb->widget(tab);
        app_->_add_paths(tab == 0 ? app_->invoices : app_->trains,
                         tab == 0 ? app_->_inv_lb : app_->_tr_lb, paths);
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("预  览")) b->click();
        for (QRadioButton* r : page->findChildren<QRadioButton*>())
            if (r->property(kModeProperty) == QStringLiteral("single")) r->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const char* line : {"pages_note", "pages_out_of_date"})
            QVERIFY2(!page->findChild<QLabel*>(QLatin1String(line))->text().isEmpty(), line);
    }

    // A photographed card under a long name, cropped automatically, previewed in a mode that
    // leaves the other slots out; then the watermark goes on.
    void import_a_card_and_preview() {
        synthetic::PhotoRequest request;
        request.seed = 3;
        request.size = QSize(1200, 900);
        const QString path = dir_.filePath(QStringLiteral("二代居民身份证正面拍照 2026年1月.png"));
        QVERIFY(synthetic::make_card_photo(request).image.save(path));
        app_->_id_import_path(QStringLiteral("证件1"), path);
        QWidget* page = app_->nb->widget(2);
        for (QRadioButton* r : page->findChildren<QRadioButton*>())
            if (r->property(kModeProperty) == QStringLiteral("single")) r->click();
        app_->_id_prev();
        for (QCheckBox* c : page->findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("启用水印")) c->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(app_->_id_lbls.at(QStringLiteral("证件1"))
                    ->text()
                    .endsWith(QStringLiteral("（已自动裁剪）")));
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("pages_out_of_date"))->text().isEmpty());
    }

  private slots:
    void initTestCase() { qInfo("screen %d x %d", screen_area().width(), screen_area().height()); }
    void init() {
        log_ = {};
        spooler_ = {};
        spooler_.names = {"Office"};
        QFile::remove(dir_.filePath("Plenvor.conf"));
    }
    void cleanup() { stop(); }

    // Where the window starts, for screens with and without panels; the frame is a title
    // bar of 24 pixels and borders of 1.
    void start_place_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");  // the frame's top-left, the client area's size
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("desktop: centred on the screen")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(510, 110, 900, 860)
            << kMinimum;
        QTest::newRow("second screen, right of the first")
            << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080)
            << QRect(2430, 110, 900, 860) << kMinimum;
        QTest::newRow("1366 x 768, panel below") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 736)
                                                 << QRect(232, 0, 900, 711) << QSize(860, 711);
        QTest::newRow("1280 x 720, panel above")
            << QRect(0, 0, 1280, 720) << QRect(0, 32, 1280, 688) << QRect(189, 32, 900, 663)
            << QSize(860, 663);
        QTest::newRow("tall enough, but the centred place lies under a panel")
            << QRect(0, 0, 1280, 1024) << QRect(0, 100, 1280, 924) << QRect(189, 119, 900, 860)
            << kMinimum;
        QTest::newRow("narrower and shorter than the window")
            << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QRect(0, 0, 798, 575)
            << QSize(798, 575);
    }
    void start_place() {
        QFETCH(QRect, screen);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QFETCH(QSize, minimum);
        const WindowFit fit = fit_start(kNominal, kMinimum, screen, area, QMargins(1, 24, 1, 1));
        QCOMPARE(QRect(fit.pos, fit.size), expected);
        QCOMPARE(fit.minimum, minimum);
    }

    void starts_within_the_screen() {
        start();
        const QRect area = screen_area();
        QVERIFY2(area.contains(root_->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3 x %4")
                                .arg(root_->frameGeometry().x())
                                .arg(root_->frameGeometry().y())
                                .arg(root_->frameGeometry().width())
                                .arg(root_->frameGeometry().height())));
        if (nominal_fits(*root_)) {
            QCOMPARE(root_->size(), kNominal);
            QCOMPARE(root_->minimumSize(), kMinimum);
            const QSize s = QGuiApplication::primaryScreen()->size();
            QCOMPARE(root_->pos(), QPoint((s.width() - 900) / 2, (s.height() - 860) / 2));
            return;
        }
        // As tall as the screen's free area holds, as wide as the nominal window where that fits.
        QCOMPARE(root_->frameGeometry().height(), area.height());
        QCOMPARE(root_->width(),
                 std::min(kNominal.width(),
                          area.width() - (root_->frameGeometry().width() - root_->width())));
        QVERIFY(root_->minimumHeight() <= root_->height());
        QCOMPARE(root_->minimumWidth(), std::min(kMinimum.width(), root_->width()));
    }

    // A window left large and low on a desktop comes back within this screen.
    void a_remembered_size_is_kept_within_the_screen() {
        {
            QSettings store(dir_.filePath("Plenvor.conf"), QSettings::IniFormat);
            QMainWindow big;
            big.setGeometry(300, 400, 1700, 1200);
            store.setValue("window/geometry", big.saveGeometry());
        }
        start();
        QVERIFY(screen_area().contains(root_->frameGeometry()));
        QVERIFY(root_->width() >= std::min(1700, screen_area().width() - 20));
    }

    // The help, longer than a laptop's screen is tall, scrolls its text; its button stays.
    void dialogs_stay_on_the_screen_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("help") << QStringLiteral("使用说明");
        QTest::newRow("about") << QStringLiteral("关于");
    }
    void dialogs_stay_on_the_screen() {
        QFETCH(QString, title);
        start();
        title == QStringLiteral("关于") ? app_->_show_about() : app_->_show_help();
        QDialog* dlg = nullptr;
        for (QDialog* d : root_->findChildren<QDialog*>())
            if (d->windowTitle() == title) dlg = d;
        QVERIFY(dlg);
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QVERIFY(screen_area().contains(dlg->frameGeometry()));
        QStringList faults;
        for (QWidget* w : dlg->findChildren<QWidget*>())
            if (w->isVisibleTo(dlg) &&
                (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
                if (const QString f = fault(w, dlg); !f.isEmpty()) faults << f;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        if (nominal_fits(*root_))
            for (const QScrollArea* area : dlg->findChildren<QScrollArea*>())
                QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    }

    // Scrolling the identity tab's column with the wheel over its boxes changes no choice.
    void the_wheel_scrolls_the_column_not_the_choices() {
        start();
        app_->nb->setCurrentIndex(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* page = app_->nb->widget(2);
        const QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
        if (bar->maximum() == 0)
            QSKIP("the column fits this screen: the boxes take the wheel as ever");
        QComboBox* printer = app_->_id_pv->printer_combo();
        printer->addItems({QStringLiteral("Office"), QStringLiteral("Lab")});
        QWidget* boxes[] = {app_->_id_type_combo, printer, app_->_id_pv->copies_spin()};
        for (QWidget* box : boxes) {
            const QVariant before =
                box->property(qobject_cast<QComboBox*>(box) ? "currentIndex" : "value");
            const int scrolled = bar->value();
            const QPointF at(box->width() / 2, box->height() / 2);
            QWheelEvent down(at, box->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &down);
            QCOMPARE(box->property(qobject_cast<QComboBox*>(box) ? "currentIndex" : "value"),
                     before);
            QVERIFY(bar->value() > scrolled || bar->value() == bar->maximum());
            QVERIFY(box->focusPolicy() != Qt::WheelFocus);
        }
    }

    void every_control_shows_whole_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("invoices") << 0;
        QTest::newRow("tickets") << 1;
        QTest::newRow("identity documents") << 2;
    }
    void every_control_shows_whole() {
        QFETCH(int, tab);
        start();
        app_->nb->setCurrentIndex(tab);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* page = app_->nb->widget(tab);
        if (tab < 2) show_both_page_lines(tab);
        if (tab == 2) import_a_card_and_preview();
        QStringList faults;
        int checked = 0;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root_.get())) continue;
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)) continue;
            ++checked;
            if (const QString f = fault(w, root_.get()); !f.isEmpty()) faults << f;
        }
        QVERIFY(checked > 20);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // Where the nominal window fits, the tabs look as they always have: nothing scrolls.
        if (nominal_fits(*root_))
            for (const QScrollArea* area : page->findChildren<QScrollArea*>())
                QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(SmallScreensTest)
#include "test_small_screens.moc"
