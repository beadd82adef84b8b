// Finding a card in a phone photo of 4000 x 3000, with a card and without one (where every
// candidate outline is tried and refused), on an everyday desk and on patterned cloth.
#include <benchmark/benchmark.h>

#include "idcard/quad_detect.h"
#include "synthetic/card_photos.h"

namespace {

void detect(benchmark::State& state, bool card) {
    plenvor::synthetic::PhotoRequest request;
    request.seed = uint32_t(state.range(0));
    request.card = card;
    const QImage photo = plenvor::synthetic::make_card_photo(request).image;
    const plenvor::idcard::SizeMm size{85.5, 53.9};
    for (auto _ : state)
        benchmark::DoNotOptimize(plenvor::idcard::detect_document_quad(photo, size));
}

void BM_DetectCard4000x3000(benchmark::State& state) { detect(state, true); }
void BM_DetectNoCard4000x3000(benchmark::State& state) { detect(state, false); }

// The slowest desks: gingham checks and wide stripes, whose edges give many candidate
// outlines, with a card and without.
void on_cloth(benchmark::State& state, bool card) {
    plenvor::synthetic::PhotoRequest request;
    request.seed = 1;
    request.card = card;
    request.hard_desks = true;
    request.surface = state.range(0) == 0 ? plenvor::synthetic::Surface::checks
                                          : plenvor::synthetic::Surface::stripes;
    const QImage photo = plenvor::synthetic::make_card_photo(request).image;
    const plenvor::idcard::SizeMm size{85.5, 53.9};
    for (auto _ : state)
        benchmark::DoNotOptimize(plenvor::idcard::detect_document_quad(photo, size));
}

void BM_DetectCardOnCloth4000x3000(benchmark::State& state) { on_cloth(state, true); }
void BM_DetectNoCardOnCloth4000x3000(benchmark::State& state) { on_cloth(state, false); }

BENCHMARK(BM_DetectCard4000x3000)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectNoCard4000x3000)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectCardOnCloth4000x3000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectNoCardOnCloth4000x3000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
