// Timings of the page-composition kernels on the sizes the program meets: a 300 dpi landscape
// invoice, a ticket, an A4 page and the window preview.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/geometry.h"
#include "core/image_ops.h"
#include "core/resize.h"

namespace {

using namespace plenvor;

// Noise rather than a flat colour, so no kernel can take a shortcut on uniform input.
QImage noise(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int i = 0; i < w * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            p[i] = uchar(state >> 24);
        }
    }
    return img;
}

void BM_ImgFitInvoiceHalfSlot(benchmark::State& state) {
    const QImage invoice = noise(2835, 1654);
    for (auto _ : state)
        benchmark::DoNotOptimize(img_fit(invoice, slot::uw, slot::half_h - slot::gap));
}
BENCHMARK(BM_ImgFitInvoiceHalfSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImgFitTicketGridCell(benchmark::State& state) {
    const QImage ticket = noise(2000, 1260);
    for (auto _ : state)
        benchmark::DoNotOptimize(img_fit(ticket, slot::grid_box.w, slot::grid_box.h));
}
BENCHMARK(BM_ImgFitTicketGridCell)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlankPagePasteInvoice(benchmark::State& state) {
    const QImage fitted = img_fit(noise(2835, 1654), slot::half_box.w, slot::half_box.h);
    for (auto _ : state) {
        QImage page = a4_blank();
        paste_center(page, fitted, slot::half_top.x, slot::half_top.y);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_BlankPagePasteInvoice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillWhiteReusedPage(benchmark::State& state) {
    QImage page = a4_blank();
    for (auto _ : state) {
        fill_white(page);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_FillWhiteReusedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnLeftInvoice(benchmark::State& state) {
    const QImage invoice = noise(2835, 1654);
    for (auto _ : state) benchmark::DoNotOptimize(turn_left(invoice));
}
BENCHMARK(BM_TurnLeftInvoice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewDownscale(benchmark::State& state) {
    const QImage page = noise(A4W, A4H);
    for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos(page, 495, 700));
}
BENCHMARK(BM_PreviewDownscale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
