#pragma once
// The document's own outline around an outline found inside it (the portrait, a printed frame,
// or an outline made of three of the document's sides and one side of its portrait). Internal
// to the detector.
#include <opencv2/core/mat.hpp>
#include <optional>

#include "idcard/detect/edge_fit.h"

namespace plenvor::idcard::detect {

// The outline of `aspect` around `inner` (an outline fitted on the 8-bit 3-channel `full`, in
// its continuous pixels), found by walking out from the sides of `inner` across the colour just
// outside them, on `small` (`full` reduced `factor` times), to the lines where that colour
// ends. Those walks are made from the sides with the document's colour outside: all four of a
// frame printed on it, or the sides of an outline made partly of the document's own edges,
// which stay, the document's colour being inside them and the desk outside. The outlines of
// the lines the walks end on are fitted to `full` with fit_outline(), most walks first, and
// the first one fitted with at least `min_support`, around `inner` and of 1.5 to 8 times its
// area is returned. A side running on past a corner is allowed only where outside every side
// of the outline the colour is no longer the document's. Nothing when no outline is found,
// when the colour outside the sides walked from is not even (a cloth's checks), or no side
// has the document's colour outside.
std::optional<FittedOutline> enclosing_outline(const cv::Mat& full, const cv::Mat& small,
                                               double factor, const Ring& inner, double aspect,
                                               double min_support);

}  // namespace plenvor::idcard::detect
