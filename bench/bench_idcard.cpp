// Identity-document kernels at their real sizes: the crop warp of a phone photo, the fine
// rotation of that photo, and the watermark on an identity card.
#include <benchmark/benchmark.h>

#include <QImage>

#include "core/quad_warp.h"
#include "core/rotate.h"
#include "core/watermark.h"

namespace {

QImage photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w * 3; ++x) p[x] = uchar(x * 7 + y * 13);
    }
    return img;
}

void BM_WarpPhotoToCard(benchmark::State& state) {
    const QImage src = photo(4000, 3000);
    const plenvor::WarpQuad q{{190, 190}, {150, 2809}, {3850, 2809}, {3809, 190}};
    for (auto _ : state) benchmark::DoNotOptimize(plenvor::warp_quad(src, q, 1057, 683));
}
BENCHMARK(BM_WarpPhotoToCard)->Unit(benchmark::kMillisecond);

void BM_RotatePhotoOneDegree(benchmark::State& state) {
    const QImage src = photo(4000, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(plenvor::rotate_cw_expand(src, 1));
}
BENCHMARK(BM_RotatePhotoOneDegree)->Unit(benchmark::kMillisecond);

void BM_WatermarkCard(benchmark::State& state) {
    const QImage card = photo(1057, 683);
    const QString text = QStringLiteral("仅供XX使用");
    plenvor::add_watermark(card, text);  // the first call looks the fonts up
    for (auto _ : state) benchmark::DoNotOptimize(plenvor::add_watermark(card, text));
}
BENCHMARK(BM_WatermarkCard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
