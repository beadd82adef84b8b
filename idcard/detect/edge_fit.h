#pragma once
// Fitting a candidate outline to the document's edges on the full photo, and the checks that
// tell a document's outline from lines that merely cross. Internal to the detector.
#include <opencv2/core/mat.hpp>
#include <optional>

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
// print on a document differ from a document's own outline.
std::optional<FittedOutline> fit_outline(const cv::Mat& full, const Ring& rough, double factor);

}  // namespace plenvor::idcard::detect
