#pragma once
// Candidate outlines found on the reduced copy of a photo. Internal to the detector.
#include <opencv2/core/mat.hpp>
#include <vector>

#include "idcard/detect/outline.h"

namespace plenvor::idcard::detect {

// A document must cover this share of the photo: smaller outlines are mostly print on it.
inline constexpr double kMinAreaShare = 0.02;

// Quadrilaterals of `aspect` (width / height, either way round) in the 8-bit 3-channel image
// `small`, in its continuous pixels, each covering at least kMinAreaShare of it and of a
// plausible_shape(): from the edge map's closed contours and from pairs of straight edges. The
// same outline may come more than once. Only roughly placed: the edges are fitted again on the
// full image. With `broken`, outlines whose sides show only in pieces between the lines of a
// striped or checked cloth are added to it: they need fit_broken_outline().
std::vector<Ring> candidate_outlines(const cv::Mat& small, double aspect,
                                     std::vector<Ring>* broken = nullptr);

}  // namespace plenvor::idcard::detect
