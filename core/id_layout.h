#pragma once
// Identity-document pages: every document at its real size (1:1 at 300 dpi), optionally
// watermarked, laid out on A4 pages.
#include <QString>
#include <functional>
#include <vector>

#include "geometry.h"
#include "image_ops.h"
#include "modes.h"

namespace plenvor {

// `img` at exactly `target` page pixels: `img` itself (no copy, no second resampling) when it
// already has that size, otherwise a Lanczos resize to that size, stretching or squeezing it
// to the document's proportions.
QImage id_scale_to_1to1(const QImage& img, Size target);

// One document as the pages show it: `img` scaled to `target` with id_scale_to_1to1, then,
// when `watermark` trimmed is not empty, through add_watermark with that text. `img` is not
// changed.
QImage id_page_document(const QImage& img, Size target, const QString& watermark);

// Receives each finished page in order and returns an A4 page buffer to fill next (its old
// pixels are overwritten), or a null image when it has none to give back.
using PageTaker = std::function<QImage(QImage page)>;

// The pages of id_pages for documents already made by id_page_document (in slot order, none
// null), each handed to `take` as soon as it is laid out, so that a caller streaming pages out
// holds only the page buffers it recycles. Throws UserInputError("请至少导入一张证件图片。")
// when `documents` is empty, before `take` is called.
void lay_out_id_pages(const std::vector<QImage>& documents, IdMode mode, const PageTaker& take);

// How many of `n` documents, from the first, the pages of `mode` hold: the two first for the
// one-page modes "col", "row2" and "single", every one for "multi".
int id_documents_placed(int n, IdMode mode);

// The pages for the documents of the filled slots, in slot order (null images are skipped).
// Each is scaled to `target` with id_scale_to_1to1; when `watermark` trimmed is not empty each
// then goes through add_watermark. Modes "col", "row2" and "single" make one page with the
// first two documents; "multi" makes one page per pair, the first centred in the upper half
// and the second in the lower. Halvings round down, also below zero, and
// whatever falls outside a page is cut off. Throws UserInputError("请至少导入一张证件图片。")
// when there is no document. The images are not changed.
PageList id_pages(const std::vector<QImage>& documents, IdMode mode, const QString& watermark,
                  Size target);

}  // namespace plenvor
