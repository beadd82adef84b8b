// Drives the window through its controls, with scripted dialogs and a fake spooler.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <csignal>
#include <memory>

#include "app/app.h"
#include "core/geometry.h"
#include "core/image_alloc.h"
#include "core/thread_start.h"
#include "printing/cups_spooler.h"
#include "printing/fake_spooler.h"
#include "printing/ui/print_panel.h"
#include "ui/canvas.h"
#include "window_fixture.h"

using namespace plenvor;

namespace {

QString write_image(const QString& dir, const QString& name, QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    // A marker pixel makes turns visible in pixel comparisons.
    img.setPixelColor(0, 0, Qt::red);
    const QString path = dir + '/' + name;
    if (!img.save(path, "PNG")) qFatal("cannot write fixture");
    return path;
}

QString write_bytes(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir + '/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
    f.write(bytes);
    return path;
}

QStringList rows(const QListWidget* lb) {
    QStringList out;
    for (int i = 0; i < lb->count(); ++i) out << lb->item(i)->text();
    return out;
}

const CanvasItem* image_item(const Canvas* cv) {
    for (const auto& it : cv->items())
        if (it.kind == CanvasItem::Image) return &it;
    return nullptr;
}

}  // namespace

class AppWindowTest : public test::WindowFixture {
    Q_OBJECT

    void choose_mode(int tab_index, const QString& caption) {
        for (auto* r : tab(tab_index)->findChildren<QRadioButton*>())
            if (r->text() == caption) return r->click();
        QFAIL(qPrintable("no radio " + caption));
    }
    // Adds files to the invoice tab through its "添 加" dialog.
    void add_invoices(const QStringList& paths) {
        log_.open_answers.push_back(paths);
        click(0, QStringLiteral("添 加"));
    }
    QStringList invoice_fixtures(int n) {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << write_image(dir_.path(), QStringLiteral("发票%1.png").arg(i), {300, 200},
                                 QColor::fromHsv(i * 40, 200, 200));
        return paths;
    }

    // Qt fills large areas on a thread pool of its own and waits for every part; a pool thread
    // that cannot be started under the address-space limit never runs its part, and the paint
    // of the progress dialog waits for ever. A large translucent fill starts all of the pool's
    // threads, which then stay for its expiry time (30 s), well beyond one step of the loop.
    static void start_qt_paint_threads() {
        QImage area(2048, 2048, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&area);
        painter.fillRect(area.rect(), QColor(10, 20, 30, 128));
    }

  private slots:
    void init() {
        spooler_ = {};
        spooler_.names = {"Office", "Lab"};
        spooler_.default_name = "Lab";
        open_window();
    }
    void cleanup() { close_window(); }

    // Memory running out while a file is opened reads as the memory message, at whatever step
    // it runs out: the address space is held a little above what the test uses, a little more
    // each time, until the file goes in.
    void running_out_of_memory_while_adding() {
#ifdef PLENVOR_SANITIZED
        QSKIP("the sanitizers reserve more address space than any limit allows");
#endif
        QImage big(6000, 4500, QImage::Format_RGB888);
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width() * 3; ++x) big.scanLine(y)[x] = uchar(x / 7 + y / 5);
        const QString png = dir_.filePath(QStringLiteral("大发票.png"));
        QVERIFY(big.save(png));
        big = QImage();
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
        int refused = 0;
        for (long mb = 0; mb <= 400 && app_->invoices.empty(); mb += 10) {
            long pages = 0;
            QFile statm(QStringLiteral("/proc/self/statm"));
            QVERIFY(statm.open(QIODevice::ReadOnly));
            pages = statm.readAll().split(' ').front().toLong();
            const rlimit limit{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(mb) << 20),
                               old.rlim_max};
            log_.boxes.clear();
            start_qt_paint_threads();
            QVERIFY(setrlimit(RLIMIT_AS, &limit) == 0);
            add_invoices({png});
            QVERIFY(setrlimit(RLIMIT_AS, &old) == 0);
            if (!app_->invoices.empty()) break;
            ++refused;
            QCOMPARE(log_.boxes.size(), size_t(1));
            QVERIFY2(log_.boxes.back().text.contains(QStringLiteral("内存不足，无法完成：")),
                     qPrintable(log_.boxes.back().text));
        }
        QVERIFY(refused > 0);
        QCOMPARE(app_->invoices.size(), size_t(1));
    }

    void start_up_state() {
        QCOMPARE(root_->windowTitle(), QStringLiteral("Plenvor v2.0"));
        QCOMPARE(root_->size(), QSize(900, 860));
        QCOMPARE(root_->minimumSize(), QSize(860, 780));
        QCOMPARE(app_->nb->count(), 3);
        QCOMPARE(app_->nb->tabText(0), QStringLiteral("  发票打印  "));
        QCOMPARE(app_->nb->tabText(1), QStringLiteral("  车票打印  "));
        QCOMPARE(app_->nb->tabText(2), QStringLiteral("  证件打印  "));
        QCOMPARE(app_->nb->currentIndex(), 0);
        QCOMPARE(app_->_inv_mode, QStringLiteral("two"));
        QCOMPARE(app_->_tr_mode, QStringLiteral("two22"));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：共 0 页"));
        QCOMPARE(app_->_tr_pg_lbl->text(), QStringLiteral("预览打印：共 0 页"));
        for (QWidget* left : {app_->_inv_pv->parentWidget(), app_->_tr_pv->parentWidget()}) {
            QCOMPARE(left->minimumWidth(), App::LEFT_W);
            QCOMPARE(left->maximumWidth(), App::LEFT_W);
        }

        // The panels wait for the printer list with the placeholder as their only choice.
        QCOMPARE(app_->_print_combos.size(), size_t(3));
        for (QComboBox* combo : app_->_print_combos) {
            QCOMPARE(combo->count(), 1);
            QCOMPARE(combo->currentText(), QStringLiteral("加载中..."));
        }
        QVERIFY(!app_->_printers.has_value());
        QSpinBox* copies = app_->_inv_pv->copies_spin();
        QCOMPARE(copies->minimum(), 1);
        QCOMPARE(copies->maximum(), 99);
        QCOMPARE(copies->value(), 1);
        QCOMPARE(app_->_inv_pv->values().clr, QStringLiteral("color"));

        // The 200 ms timer fills every panel, default printer first and selected.
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 2000);
        for (QComboBox* combo : app_->_print_combos) {
            QCOMPARE(combo->count(), 2);
            QCOMPARE(combo->itemText(0), QStringLiteral("Lab"));
            QCOMPARE(combo->currentText(), QStringLiteral("Lab"));
        }
        QVERIFY(log_.boxes.empty());
    }

    // Without a thread to be had the printers are asked for on the window's thread instead.
    void printers_found_without_a_thread() {
        fail_thread_starts_from(1);
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 2000);
        fail_thread_starts_from(0);
        for (QComboBox* combo : app_->_print_combos)
            QCOMPARE(combo->currentText(), QStringLiteral("Lab"));
        QVERIFY(log_.boxes.empty());
    }

    void no_printer_keeps_placeholder() {
        spooler_.names.clear();
        spooler_.default_name.clear();
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 2000);
        QVERIFY(app_->_printers->isEmpty());
        for (QComboBox* combo : app_->_print_combos)
            QCOMPARE(combo->currentText(), QStringLiteral("加载中..."));

        // Printing then says there is no printer, not that "加载中..." is unknown.
        add_invoices(invoice_fixtures(1));
        click(0, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("打印错误"));
        QCOMPARE(log_.boxes.back().text, QString::fromUtf8(printing::kNoPrinterText));
        QVERIFY(spooler_.log.empty());
    }

    // Against the private scheduler with failing queues (skipped elsewhere): a page printed on
    // a queue whose backend jams ends in the print error box with the backend's words, and a
    // page on a working queue in the success box.
    void failed_job_on_a_real_queue() {
        if (qEnvironmentVariableIsEmpty("PLENVOR_CUPS_JOBS")) {
            QSKIP("needs the private scheduler of with-private-cupsd.sh --failing");
        }
        printing::CupsSpooler cups;
        app_.reset();
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &cups;
        app_ = std::make_unique<App>(root_.get(), std::move(services));
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 20000);
        QVERIFY(app_->_printers->contains(QStringLiteral("Jammed")));

        add_invoices(invoice_fixtures(1));
        QComboBox* printer = app_->_inv_pv->printer_combo();
        printer->setCurrentText(QStringLiteral("Jammed"));
        click(0, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("打印错误"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("打印机报告错误：Paper jam in tray 2"));

        printer->setCurrentText(QStringLiteral("测试打印机"));
        click(0, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("成功"));
        app_.reset();  // before the spooler it uses
    }

    // A print service that takes the connection and never answers: discovery runs while the
    // window goes on handling events, finds nothing, and printing names the cause.
    void unanswering_print_service_neither_freezes_nor_misleads() {
        const QString path = dir_.filePath(QStringLiteral("silent.sock"));
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", qPrintable(path));
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        QVERIFY(listen(listener, 16) == 0);  // the kernel completes connections; none is read
        const QByteArray old_server = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", path.toUtf8());

        printing::CupsSpooler cups;
        // A new window as well: the first App's start-up timers belong to its window.
        app_.reset();
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &cups;
        app_ = std::make_unique<App>(root_.get(), std::move(services));

        QElapsedTimer clock;
        clock.start();
        qint64 last_tick = 0, longest_gap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest_gap = std::max(longest_gap, clock.elapsed() - last_tick);
            last_tick = clock.elapsed();
        });
        ticker.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 30000);
        const qint64 discovery_ms = clock.elapsed();
        ticker.stop();
        QVERIFY2(discovery_ms > 3000, "the service was not waited for at all");
        QVERIFY2(longest_gap < 500,
                 qPrintable(QStringLiteral("events stopped for %1 ms").arg(longest_gap)));
        QVERIFY(app_->_printers->isEmpty());

        add_invoices(invoice_fixtures(1));
        click(0, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("打印错误"));
        QVERIFY2(log_.boxes.back().text.startsWith(QStringLiteral("打印服务没有响应")),
                 qPrintable(log_.boxes.back().text));

        app_.reset();  // before the spooler it uses
        if (old_server.isNull()) {
            qunsetenv("CUPS_SERVER");
        } else {
            qputenv("CUPS_SERVER", old_server);
        }
        ::close(listener);
    }

    void adding_keeps_list_and_rows_in_step() {
        QStringList paths = invoice_fixtures(5);
        paths[2] = write_bytes(dir_.path(), QStringLiteral("坏.png"), "not an image at all");
        add_invoices(paths);

        QCOMPARE(log_.requests.size(), size_t(1));
        QCOMPARE(log_.requests[0].title, QStringLiteral("选择发票图片或PDF"));
        QVERIFY(log_.requests[0].filter.startsWith(QStringLiteral("图片/PDF")));
        QCOMPARE(app_->invoices.size(), size_t(4));
        QCOMPARE(rows(app_->_inv_lb),
                 QStringList({"发票0.png", "发票1.png", "发票3.png", "发票4.png"}));
        QCOMPARE(app_->invoices[2].path, paths[3]);
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
        QCOMPARE(log_.boxes[0].icon, FlowMessage::Critical);
        QVERIFY(log_.boxes[0].text.startsWith(QStringLiteral("无法打开:\n") + paths[2] + '\n'));
        QVERIFY(app_->_inv_lb->selectedItems().isEmpty());

        // The same path again adds nothing and says nothing; the ticket list is independent.
        add_invoices({paths[0]});
        QCOMPARE(app_->invoices.size(), size_t(4));
        QCOMPARE(log_.boxes.size(), size_t(1));
        log_.open_answers.push_back({paths[0]});
        click(1, QStringLiteral("添 加"));
        QCOMPARE(log_.requests.back().title, QStringLiteral("选择火车票图片或PDF"));
        QCOMPARE(rows(app_->_tr_lb), QStringList({"发票0.png"}));

        // Cancelling changes nothing.
        add_invoices({});
        QCOMPARE(app_->_inv_lb->count(), 4);
    }

    // Several files that fail are told in one box, each with its reason, after the good ones
    // have gone in.
    void failures_of_one_choice_share_one_box() {
        QStringList paths = invoice_fixtures(7);
        paths[1] = write_bytes(dir_.path(), QStringLiteral("坏 1.png"), "not an image at all");
        paths[3] = write_bytes(dir_.path(), QStringLiteral("空.pdf"), "");
        paths[6] = dir_.filePath(QStringLiteral("不存在.jpg"));
        add_invoices(paths);
        QCOMPARE(rows(app_->_inv_lb),
                 QStringList({"发票0.png", "发票2.png", "发票4.png", "发票5.png"}));
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
        const QStringList parts = log_.boxes[0].text.split(QStringLiteral("\n\n"));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("3 个文件无法打开："));
        const int failed[] = {1, 3, 6};
        for (int k = 0; k < 3; ++k) {
            const QStringList lines = parts[k + 1].split(u'\n');
            QCOMPARE(lines.size(), 2);  // the path as chosen, and the reason
            QCOMPARE(lines[0], paths[failed[k]]);
            QVERIFY(!lines[1].isEmpty());
        }
    }

    void dropped_files_are_added_like_chosen_ones() {
        const QStringList paths = invoice_fixtures(2);
        const QString bad = write_bytes(dir_.path(), "bad.jpg", "garbage");
        auto mime = std::make_unique<QMimeData>();
        mime->setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(bad),
                       QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[0])});
        QWidget* target = app_->_inv_lb->viewport();
        QDragEnterEvent enter({5, 5}, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop({5, 5}, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QCOMPARE(rows(app_->_inv_lb), QStringList({"发票0.png", "发票1.png"}));
        QCOMPARE(app_->invoices.size(), size_t(2));
        QCOMPARE(log_.boxes.size(), size_t(1));
        QVERIFY(log_.boxes[0].text.contains(bad));
    }

    void list_operations_need_a_selection() {
        add_invoices(invoice_fixtures(3));
        const QImage first = app_->invoices[0].image;
        for (const char* caption : {"移 除", "↺ 左 转", "↻ 右 转"}) {
            click(0, QString::fromUtf8(caption));
            QCOMPARE(app_->invoices.size(), size_t(3));
            QVERIFY(app_->invoices[0].image == first);
        }
        QVERIFY(app_->_inv_cv->items().empty());

        app_->_inv_lb->setCurrentRow(1);  // shows the file on the canvas
        QVERIFY(image_item(app_->_inv_cv));
        const QImage shown = image_item(app_->_inv_cv)->image;
        click(0, QStringLiteral("移 除"));
        QCOMPARE(rows(app_->_inv_lb), QStringList({"发票0.png", "发票2.png"}));
        QCOMPARE(app_->invoices[1].path.section('/', -1), QStringLiteral("发票2.png"));
        QVERIFY(app_->_inv_lb->selectedItems().isEmpty());
        QVERIFY(image_item(app_->_inv_cv)->image == shown);  // the canvas keeps the removed file
        click(0, QStringLiteral("移 除"));
        QCOMPARE(app_->invoices.size(), size_t(2));

        log_.ask_answers.push_back(true);
        click(0, QStringLiteral("清 空"));
        QVERIFY(app_->invoices.empty());
        QCOMPARE(app_->_inv_lb->count(), 0);
        click(0, QStringLiteral("清 空"));
        QVERIFY(log_.boxes.empty());
    }

    void turns_are_exact_and_shown_at_once() {
        add_invoices({write_image(dir_.path(), "portrait.png", {1000, 1400}, Qt::darkCyan)});
        app_->_inv_lb->setCurrentRow(0);
        const QImage original = app_->invoices[0].image;
        app_->_inv_cv->resize(600, 600);

        click(0, QStringLiteral("↻ 右 转"));
        QCOMPARE(app_->invoices[0].image.size(), QSize(1400, 1000));
        QCOMPARE(image_item(app_->_inv_cv)->image.size(), QSize(600, 428));
        QCOMPARE(app_->_inv_lb->currentRow(), 0);
        click(0, QStringLiteral("↺ 左 转"));
        QVERIFY(app_->invoices[0].image == original);
        for (int i = 0; i < 4; ++i) click(0, QStringLiteral("↺ 左 转"));
        QVERIFY(app_->invoices[0].image == original);
        QCOMPARE(app_->invoices[0].path.section('/', -1), QStringLiteral("portrait.png"));
    }

    void preview_fits_the_canvas_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("laid out") << QSize(552, 700) << QSize(495, 700) << QPoint(28, 0);
        QTest::newRow("not laid out counts as 100")
            << QSize(1, 1) << QSize(70, 100) << QPoint(15, 0);
    }
    void preview_fits_the_canvas() {
        QFETCH(QSize, canvas);
        QFETCH(QSize, shown);
        QFETCH(QPoint, at);
        add_invoices(invoice_fixtures(1));
        app_->_inv_cv->resize(canvas);
        click(0, QStringLiteral("预  览"));
        const CanvasItem* item = image_item(app_->_inv_cv);
        QVERIFY(item);
        QCOMPARE(item->image.size(), shown);
        QCOMPARE(item->points.first().toPoint(), at);
        QCOMPARE(app_->_inv_cv->display_image().size(), shown);
        QCOMPARE(app_->_inv_pages_cache.page(0).size(), QSize(A4W, A4H));  // never scaled in place
    }

    void a_sliver_is_shown_one_pixel_wide() {
        add_invoices({write_image(dir_.path(), "sliver.png", {4000, 1}, Qt::black)});
        app_->_inv_cv->resize(300, 300);
        app_->_inv_lb->setCurrentRow(0);
        QCOMPARE(image_item(app_->_inv_cv)->image.size(), QSize(300, 1));
    }

    void page_stepping() {
        choose_mode(0, QStringLiteral("多张发票自动排版打印（上下排版）"));
        add_invoices(invoice_fixtures(5));
        // Before any preview the page buttons compose the pages.
        click(0, QStringLiteral("▼ 下一页"));
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(3));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 1/3 页"));
        click(0, QStringLiteral("▲ 上一页"));
        QCOMPARE(app_->_inv_page_idx, 0);
        click(0, QStringLiteral("▼ 下一页"));
        click(0, QStringLiteral("▼ 下一页"));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 3/3 页"));
        click(0, QStringLiteral("▼ 下一页"));
        QCOMPARE(app_->_inv_page_idx, 2);
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 3/3 页"));

        // List changes leave the cache alone; an empty list refuses a new preview and the old
        // pages can still be stepped through.
        const QImage cached_first = app_->_inv_pages_cache.page(0);
        log_.ask_answers.push_back(true);
        click(0, QStringLiteral("清 空"));
        click(0, QStringLiteral("预  览"));
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("提示"));
        QCOMPARE(log_.boxes[0].icon, FlowMessage::Warning);
        QCOMPARE(log_.boxes[0].text, QStringLiteral("请至少添加 1 张发票图片。"));
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(3));
        QVERIFY(app_->_inv_pages_cache.page(0) == cached_first);
        click(0, QStringLiteral("▲ 上一页"));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 2/3 页"));
        QVERIFY(app_->_tr_pages_cache.empty());  // the tabs keep their own caches
    }

    // Once the list lets go of a document, the stale preview lets go of it too (its pages are
    // kept encoded instead) and still steps through the same pages.
    void stale_preview_releases_the_documents_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("clear") << QStringLiteral("清 空");
        QTest::newRow("remove") << QStringLiteral("移 除");
        QTest::newRow("turn") << QStringLiteral("↺ 左 转");
    }
    void stale_preview_releases_the_documents() {
        QFETCH(QString, button);
        choose_mode(0, QStringLiteral("多张发票自动排版打印（上下排版）"));
        add_invoices(invoice_fixtures(5));
        click(0, QStringLiteral("预  览"));
        const QImage page2 = app_->_inv_pages_cache.page(1);
        QImage document = app_->invoices[0].image;
        app_->_inv_lb->setCurrentRow(0);
        log_.ask_answers.push_back(true);  // a clear of several files asks first
        click(0, button);
        QVERIFY(app_->invoices.empty() ||
                app_->invoices[0].image.cacheKey() != document.cacheKey());
        QTRY_COMPARE_WITH_TIMEOUT(app_->_inv_pages_cache.pages_holding_documents(), 0, 10000);
        if (button != QStringLiteral("↺ 左 转")) {
            // Ctrl+Z still brings the document back; files added next let go of it.
            QVERIFY(!document.isDetached());
            add_invoices(invoice_fixtures(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(document.isDetached(), 10000);  // this copy is the only one left
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(3));
        click(0, QStringLiteral("▼ 下一页"));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 2/3 页"));
        // Flat colours are kept without loss.
        QVERIFY(app_->_inv_pages_cache.page(1) == page2);
        QVERIFY(log_.boxes.empty());
    }

    // "裁切线" in both tabs: off at start, and the guides on the previewed pages when on.
    void cut_lines_box() {
        struct Case {
            int tab;
            QPoint dash;  // a pixel of a guide on page 1
        };
        for (const Case c : {Case{0, {59, 1753}}, Case{1, {1240, 59}}}) {
            QCheckBox* box = nullptr;
            for (auto* b : tab(c.tab)->findChildren<QCheckBox*>())
                if (b->text() == QStringLiteral("裁切线")) box = b;
            QVERIFY(box);
            QVERIFY(!box->isChecked());
            QCOMPARE(box->accessibleName(), QStringLiteral("裁切线"));
            log_.open_answers.push_back(invoice_fixtures(4));
            click(c.tab, QStringLiteral("添 加"));
            const PreviewPages& cache = c.tab == 0 ? app_->_inv_pages_cache : app_->_tr_pages_cache;
            click(c.tab, QStringLiteral("预  览"));
            QCOMPARE(cache.page(0).pixel(c.dash), qRgb(255, 255, 255));
            box->click();
            click(c.tab, QStringLiteral("预  览"));
            QCOMPARE(cache.page(0).pixel(c.dash), qRgb(160, 160, 160));
        }
        QVERIFY(log_.boxes.empty());
    }

    void selecting_a_file_keeps_the_page_position() {
        add_invoices(invoice_fixtures(2));
        app_->_inv_cv->resize(600, 600);
        click(0, QStringLiteral("预  览"));
        QCOMPARE(image_item(app_->_inv_cv)->image.size(), QSize(424, 600));
        app_->_inv_lb->setCurrentRow(1);  // a 300 x 200 file replaces the page
        QCOMPARE(image_item(app_->_inv_cv)->image.size(), QSize(600, 400));
        QCOMPARE(image_item(app_->_inv_cv)->points.first().toPoint(), QPoint(0, 100));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 1/1 页"));
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(1));
    }

    void save_flow() {
        add_invoices(invoice_fixtures(2));
        // Cancelled: no file, no box.
        click(0, QStringLiteral("另存PDF"));
        QCOMPARE(log_.requests.back().kind, QStringLiteral("save"));
        QCOMPARE(log_.requests.back().title, QStringLiteral("另存为PDF"));
        QCOMPARE(log_.requests.back().filter, QStringLiteral("PDF文件 (*.pdf)"));
        QCOMPARE(log_.requests.back().proposed, QStringLiteral("发票.pdf"));
        QCOMPARE(log_.requests.back().suffix, QStringLiteral("pdf"));
        QVERIFY(log_.boxes.empty());

        const QString target = dir_.filePath(QStringLiteral("票据.pdf"));
        log_.save_answers.push_back(target);
        click(0, QStringLiteral("另存PDF"));
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("成功"));
        QCOMPARE(log_.boxes[0].text, QStringLiteral("已保存为 PDF:\n") + target);
        QFile out(target);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.read(5) == "%PDF-");
        QVERIFY(app_->_inv_pages_cache.empty());  // saving composes afresh, the cache stays empty

        // The ticket tab proposes its own name; with no tickets it warns before any dialog.
        const size_t asked = log_.requests.size();
        click(1, QStringLiteral("另存PDF"));
        QCOMPARE(log_.requests.size(), asked);
        QCOMPARE(log_.boxes.back().title, QStringLiteral("提示"));
        log_.open_answers.push_back(invoice_fixtures(1));
        click(1, QStringLiteral("添 加"));
        click(1, QStringLiteral("另存PDF"));
        QCOMPARE(log_.requests.back().proposed, QStringLiteral("车票.pdf"));
    }

    // A multi-page save through the controls: every page in order, each with its own two
    // documents, read back by another program's renderer.
    void save_of_many_pages_through_the_controls() {
        choose_mode(0, QStringLiteral("多张发票自动排版打印（上下排版）"));
        const QStringList files = invoice_fixtures(5);
        add_invoices(files);
        const QString target = dir_.filePath(QStringLiteral("多页.pdf"));
        log_.save_answers.push_back(target);
        click(0, QStringLiteral("另存PDF"));
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("成功"));

        QTemporaryDir out;
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {"-r", "30", "-png", target, out.filePath(QStringLiteral("p"))});
        if (!render.waitForStarted()) QSKIP("pdftoppm is not installed");
        QVERIFY(render.waitForFinished(30000));
        QCOMPARE(render.exitCode(), 0);
        const QStringList pages = QDir(out.path()).entryList({"p*.png"}, QDir::Files, QDir::Name);
        QCOMPARE(pages.size(), 3);
        auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
                   std::abs(qBlue(a) - qBlue(b)) <= 8;
        };
        for (int p = 0; p < 3; ++p) {
            const QImage page(out.filePath(pages[p]));
            QCOMPARE(page.size(), QSize(248, 351));  // A4 at 30 dpi
            const QRgb top = QColor::fromHsv(2 * p * 40, 200, 200).rgb();
            QVERIFY2(near(page.pixel(124, 91), top), qPrintable(QString::number(p)));
            const QRgb bottom =
                p < 2 ? QColor::fromHsv((2 * p + 1) * 40, 200, 200).rgb() : qRgb(255, 255, 255);
            QVERIFY2(near(page.pixel(124, 260), bottom), qPrintable(QString::number(p)));
        }
    }

    void failed_save_keeps_the_old_file() {
        add_invoices(invoice_fixtures(1));
        const QString target = write_bytes(dir_.path(), "old.pdf", "old contents");
        // A file size limit makes the write fail even for root, who ignores permissions.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit tight = saved;
        tight.rlim_cur = 256;  // less than any PDF
        setrlimit(RLIMIT_FSIZE, &tight);
        log_.save_answers.push_back(target);
        click(0, QStringLiteral("另存PDF"));
        setrlimit(RLIMIT_FSIZE, &saved);

        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
        QCOMPARE(log_.boxes[0].icon, FlowMessage::Critical);
        QVERIFY(!log_.boxes[0].text.isEmpty());
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
    }

    void print_flow() {
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 2000);
        choose_mode(0, QStringLiteral("多张发票自动排版打印（上下排版）"));
        add_invoices(invoice_fixtures(3));
        app_->_inv_pv->copies_spin()->setValue(3);
        click(0, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("成功"));
        QCOMPARE(log_.boxes[0].text, QStringLiteral("发票打印任务已发送（共 2 页）。"));
        QCOMPARE(spooler_.documents.size(), size_t(6));
        QCOMPARE(spooler_.documents.front(), std::string("Lab|Plenvor v2.0|0"));
        QVERIFY(app_->_inv_pages_cache.empty());

        // The ticket tab names "火车票"; a failing printer gives "打印错误".
        log_.open_answers.push_back(invoice_fixtures(1));
        click(1, QStringLiteral("添 加"));
        click(1, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("火车票打印任务已发送（共 1 页）。"));
        spooler_.fail_at_document = int(spooler_.documents.size());
        click(1, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("打印错误"));
        QCOMPARE(log_.boxes.back().icon, FlowMessage::Critical);

        // A job the printer reports as failed after it was sent is a print error as well.
        spooler_.fail_at_document = -1;
        spooler_.failed_job = int(spooler_.documents.size()) + 1;
        spooler_.job_failed_reason = "Paper jam";
        click(1, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("打印错误"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("打印机报告错误：Paper jam"));

        log_.ask_answers.push_back(true);
        click(0, QStringLiteral("清 空"));
        click(0, QStringLiteral("打  印"));
        QCOMPARE(log_.boxes.back().title, QStringLiteral("提示"));
        QCOMPARE(log_.boxes.back().text, QStringLiteral("请至少添加 1 张发票图片。"));
    }

    void print_at_actual_size() {
        const QString caption = QStringLiteral("按实际尺寸打印（不缩放）");
        for (PrintPanel* panel : {app_->_inv_pv, app_->_tr_pv}) {
            QCheckBox* box = panel->actual_size_check();
            QCOMPARE(panel->findChildren<QCheckBox*>(), QList<QCheckBox*>{box});
            QCOMPARE(box->text(), caption);
            QCOMPARE(box->accessibleName(), caption);
            QVERIFY(!box->isChecked());
        }
        QTRY_VERIFY_WITH_TIMEOUT(app_->_printers.has_value(), 2000);
        add_invoices(invoice_fixtures(1));
        click(0, QStringLiteral("打  印"));
        app_->_inv_pv->actual_size_check()->click();
        click(0, QStringLiteral("打  印"));
        QCOMPARE(spooler_.pages.size(), size_t(2));
        QCOMPARE(spooler_.pages[0].scaling, printing::Scaling::kFit);
        QCOMPARE(spooler_.pages[1].scaling, printing::Scaling::kActualSize);
        QCOMPARE(spooler_.pages[1].at, printing::place_actual_size(A4W, A4H, spooler_.sheet));
    }

    void running_out_of_memory_keeps_the_lists_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("turn") << QStringLiteral("↺ 左 转")
                              << QStringLiteral(
                                     "内存不足，无法完成：向左旋转图片（200 × 300 像素）");
        QTest::newRow("preview") << QStringLiteral("预  览")
                                 << QStringLiteral(
                                        "内存不足，无法完成：生成页面（2480 × 3507 像素）");
    }
    void running_out_of_memory_keeps_the_lists() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        add_invoices(invoice_fixtures(2));
        app_->_inv_lb->setCurrentRow(1);
        const qint64 before = app_->invoices[1].image.cacheKey();
        const size_t items = app_->_inv_cv->items().size();
        fail_image_allocation(1);
        click(0, button);
        fail_image_allocation(0);
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
        QCOMPARE(log_.boxes[0].text, text);
        QCOMPARE(app_->invoices[1].image.cacheKey(), before);
        QCOMPARE(app_->_inv_cv->items().size(), items);
        QVERIFY(app_->_inv_pages_cache.empty());
    }

    // A page made for a step can run out of memory too: the box says so and the preview stays
    // on the page it showed.
    void running_out_of_memory_while_stepping() {
        choose_mode(0, QStringLiteral("多张发票自动排版打印（上下排版）"));
        add_invoices(invoice_fixtures(4));
        click(0, QStringLiteral("预  览"));
        const QImage shown = app_->_inv_cv->display_image();
        fail_image_allocation(1);
        click(0, QStringLiteral("▼ 下一页"));
        fail_image_allocation(0);
        QCOMPARE(log_.boxes.size(), size_t(1));
        QCOMPARE(log_.boxes[0].title, QStringLiteral("错误"));
        QCOMPARE(log_.boxes[0].text,
                 QStringLiteral("内存不足，无法完成：生成页面（2480 × 3507 像素）"));
        QCOMPARE(app_->_inv_page_idx, 0);
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 1/2 页"));
        QVERIFY(app_->_inv_cv->display_image() == shown);
        click(0, QStringLiteral("▼ 下一页"));
        QCOMPARE(app_->_inv_pg_lbl->text(), QStringLiteral("预览打印：第 2/2 页"));
    }

    void quit_releases_every_image() {
        add_invoices(invoice_fixtures(2));
        log_.open_answers.push_back(invoice_fixtures(1));
        click(1, QStringLiteral("添 加"));
        click(0, QStringLiteral("预  览"));
        click(1, QStringLiteral("预  览"));
        QVERIFY(!app_->_inv_cv->items().empty());

        root_->close();  // the close button leads to the quit
        for (const auto& it : app_->invoices) QVERIFY(it.image.isNull());
        for (const auto& it : app_->trains) QVERIFY(it.image.isNull());
        for (Canvas* cv : {app_->_inv_cv, app_->_tr_cv, app_->_id_cv}) {
            QVERIFY(cv->items().empty());
            QVERIFY(cv->display_image().isNull());
        }
        QVERIFY(app_->_inv_pages_cache.empty());
        QVERIFY(app_->_tr_pages_cache.empty());
        QVERIFY(app_->_id_pages_cache.empty());
        QVERIFY(app_->_icon_img.isNull());
        QVERIFY(!root_->isVisible());
    }
};

QTEST_MAIN(AppWindowTest)
#include "test_app_window.moc"
