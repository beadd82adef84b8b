#pragma once
// Invoice and ticket page layouts: which document goes into which box, centred where, on which
// page. Planning is pure arithmetic over the document count; composing pastes the fitted
// documents onto white A4 pages. Keeping the two apart lets the window build whole page lists
// while batch work streams pages one at a time through a reused buffer.
#include <vector>

#include "geometry.h"
#include "image_ops.h"
#include "modes.h"
#include "page_sequence.h"

namespace plenvor {

// One document on a page: fitted into `box` with img_fit, then pasted centred at `centre`.
struct Placement {
    int item = 0;  // index into the document list
    Size box;
    Point centre;
    friend bool operator==(const Placement&, const Placement&) = default;
};
using PagePlan = std::vector<Placement>;
using LayoutPlan = std::vector<PagePlan>;

// Throws UserInputError("请至少添加 1 张发票图片。") when n < 1.
LayoutPlan plan_invoice_pages(int n, InvoiceMode mode);

// Throws UserInputError("请至少添加 1 张火车票图片。") when n < 1.
LayoutPlan plan_ticket_pages(int n, TicketMode mode);

// How many documents, counted from the first, `plan` places: all of them, or for the modes of
// one page only the first one or two.
int documents_placed(const LayoutPlan& plan);

// Fills `page` (an A4 RGB888 page, reused by the caller) with white and places the documents of
// `plan`, taken from `images` by index. A document placed twice in the same box (the "repeat"
// mode) is fitted once. With `cut_lines`, the page's cut guides are drawn too (draw_cut_lines).
void compose_page(QImage& page, const PagePlan& plan, const std::vector<QImage>& images,
                  bool cut_lines = false);

// The pages of a plan, each made by compose_page when it is wanted. Page i holds the images
// of `images` that its own plan places, and only those.
PageSequence page_sequence(const LayoutPlan& plan, const std::vector<QImage>& images,
                           bool cut_lines = false);

// A fresh page list for a plan: one new A4 page per page of the plan.
PageList compose_pages(const LayoutPlan& plan, const std::vector<QImage>& images,
                       bool cut_lines = false);

// The page generators of the invoice and ticket tabs, over the tab's images in list order.
// Return new pages, or the pages unmade, or throw UserInputError; the images are not changed.
PageSequence invoice_sequence(const std::vector<QImage>& invoices, InvoiceMode mode,
                              bool cut_lines = false);
PageSequence ticket_sequence(const std::vector<QImage>& tickets, TicketMode mode,
                             bool cut_lines = false);
PageList invoice_pages(const std::vector<QImage>& invoices, InvoiceMode mode,
                       bool cut_lines = false);
PageList ticket_pages(const std::vector<QImage>& tickets, TicketMode mode, bool cut_lines = false);

}  // namespace plenvor
