#pragma once
// Fitting a candidate outline to the document's edges on the full photo, and the checks that
// tell a document's outline from lines that merely cross. Internal to the detector.
#include <functional>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <vector>

#include "idcard/detect/outline.h"

namespace plenvor::idcard::detect {

struct FittedOutline {
    Ring ring;           // continuous pixels of the full image
    double support = 0;  // the weakest side's share of samples on its fitted line, 0..1
};

// `rough`, found on a copy reduced `factor` times and scaled back, fitted to the edges of the
// 8-bit 3-channel `full`: each side's line is fitted through the strongest colour step across
// it, twice, the second time in a narrower band, and the corners are where the lines meet.
// Nothing when a side shows no edge, or when the sides do not end at the corners (they run on
// past them, or stop short of them), which is how crossing lines of a sheet, a table or the
// print on a document differ from a document's own outline. With `look_wider`, a side the first
// pass hardly sees is looked for again further out. Nothing either when the weakest side's
// support is below `min_support` or the fitted corners are not `acceptable` (when given).
// Without `refuse_run_on`, sides running on past the corners are kept: for an outline shown to
// be the document's by other means, whose edge a cloth's lines may carry on.
std::optional<FittedOutline> fit_outline(
    const cv::Mat& full, const Ring& rough, double factor, bool look_wider = true,
    double min_support = 0, const std::function<bool(const Ring&)>& acceptable = nullptr,
    bool refuse_run_on = true);

// `f` with one side moved in onto the document's own edge, where that side was fitted to a line
// of the desk a few millimetres outside it (a table's rule, a stripe, a grain line beside a
// faint edge): the three other sides agree on the document's colour just inside them, this
// side has another inside it, and the strip between it and an edge further in has the desk's
// colour, the one beyond the neighbouring sides. Nothing when no side is like that, or the
// moved outline does not fit with `min_support`.
std::optional<FittedOutline> tightened(const cv::Mat& full, const FittedOutline& f, double factor,
                                       double min_support);

// `rough` fitted to edges that show only in pieces: a card of the colour of some of a cloth's
// stripes or checks, whose edge vanishes where it lies on them. Each side is confirmed when its
// pieces lie on one line with the document's colour inside them, and where no piece is, the
// desk just outside has the document's colour too (the gap is the pattern, not a missing edge)
// or clearly another (the step lies a little off the line: a shadow beside the edge). At least
// one side must have gaps of the document's colour, the sides must not run on past the corners,
// and the inside is of one colour. Nothing when the outline is not like that; `support` is the
// weakest side's share seen or explained.
std::optional<FittedOutline> fit_broken_outline(const cv::Mat& full, const Ring& rough,
                                                double factor);

// `f`'s fourth side taken from another fitted outline in `others` that shares its other three
// sides, when the colours say that side is the document's edge and `f`'s is not: `f`'s side lies
// on a line of the desk a few millimetres outside (a plank's seam, a grain line, a stripe) and
// the strip between is desk, or it lies on print inside the document (a portrait's frame) and
// the strip between is document; and the outline comes nearer the document's proportions
// (`aspect`, width / height either way round). Of several, the best supported of at least
// `min_support`. Nothing when no outline is like that.
std::optional<FittedOutline> side_by_colour(const cv::Mat& full, const FittedOutline& f,
                                            const std::vector<FittedOutline>& others, double aspect,
                                            double min_support);

}  // namespace plenvor::idcard::detect
