// The crop editor as the hand feels it, on the 540 x 760 canvas of the identity tab with a
// 4000 x 3000 photo: one step of a corner drag (clamp, new corners, the twelve overlay items
// redrawn and the canvas repainted), a full source view with and without a fine rotation, and
// the crop confirmation. Run on the offscreen platform, so painting is the raster engine's;
// each paint renders the whole canvas into a fresh pixmap (QWidget::grab).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTabWidget>

#include "idcard/ui/id_tab.h"
#include "printing/fake_spooler.h"
#include "printing/ui/printer_panels.h"
#include "ui/canvas.h"
#include "ui/flow_ui.h"

namespace {

using plenvor::idcard::IdTab;

QImage photo() {
    QImage img(4000, 3000, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; ++x) p[x] = uchar(x * 7 + y * 13);
    }
    return img;
}

class NoDialogs final : public plenvor::Dialogs {
    void message(const plenvor::FlowMessage&) override {}
    bool ask(const plenvor::FlowMessage&, const QString&) override { return false; }
    int choose(const plenvor::FlowMessage&, const QStringList&) override { return -1; }
    QStringList open_files(const QString&, const QString&) override { return {}; }
    QString open_file(const QString&, const QString&) override { return {}; }
    QString save_file(const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
};

// A shown window holding the identity tab, its canvas fixed at 540 x 760, slot 1 filled.
struct Editor {
    QMainWindow window;
    NoDialogs dialogs;
    plenvor::FlowUi ui{&window, dialogs};
    plenvor::printing::FakeSpooler spooler;
    plenvor::PrinterPanels panels{spooler};
    IdTab tab{ui, panels};
    const QString key = QStringLiteral("证件1");

    Editor() {
        auto* nb = new QTabWidget(&window);
        window.setCentralWidget(nb);
        tab.build(nb, 340, {});
        nb->setCurrentIndex(0);
        tab.preview().cv->setFixedSize(540, 760);
        window.resize(1000, 900);
        window.show();
        tab.editor().set_source(key, QStringLiteral("photo.jpg"), photo());
        tab.show_source(key);
    }
};

void BM_CornerDragStep(benchmark::State& state) {
    Editor e;
    const QPointF br = e.tab.editor().slot(e.key).corners->br;
    e.tab.press(br);
    int i = 0;
    for (auto _ : state) {
        e.tab.drag(br - QPointF(i % 40, (i % 40) / 2));
        benchmark::DoNotOptimize(e.tab.preview().cv->grab());
        ++i;
    }
}
BENCHMARK(BM_CornerDragStep)->Unit(benchmark::kMillisecond);

void BM_SourceView(benchmark::State& state) {
    Editor e;
    e.tab.editor().set_fine_rotation(e.key, int(state.range(0)));
    for (auto _ : state) {
        e.tab.show_source(e.key);
        benchmark::DoNotOptimize(e.tab.preview().cv->grab());
    }
}
BENCHMARK(BM_SourceView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConfirmCrop(benchmark::State& state) {
    Editor e;
    e.tab.editor().set_fine_rotation(e.key, int(state.range(0)));
    e.tab.show_source(e.key);
    for (auto _ : state) {
        e.tab.confirm_crop();
        state.PauseTiming();
        e.tab.press({0, 0});  // back to the source view, crop discarded
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConfirmCrop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
