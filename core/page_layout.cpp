#include "page_layout.h"

#include <algorithm>
#include <map>
#include <utility>

#include "cut_lines.h"
#include "errors.h"

namespace plenvor {

namespace {

Placement in_half(int item, Point centre) { return {item, slot::half_box, centre}; }
Placement in_cell(int item, int cell) { return {item, slot::grid_box, slot::grid_cells[cell]}; }

}  // namespace

LayoutPlan plan_invoice_pages(int n, InvoiceMode mode) {
    if (n < 1) throw UserInputError("请至少添加 1 张发票图片。");
    if (mode == InvoiceMode::single) return {{in_half(0, slot::half_top)}};
    if (mode == InvoiceMode::repeat)
        return {{in_half(0, slot::half_top), in_half(0, slot::half_bottom)}};
    if (mode == InvoiceMode::two) {
        PagePlan page{in_half(0, slot::half_top)};
        if (n >= 2) page.push_back(in_half(1, slot::half_bottom));
        return {page};
    }
    LayoutPlan pages;  // "multi": pairs in list order, the first of a pair on top
    for (int i = 0; i < n; i += 2) {
        PagePlan page{in_half(i, slot::half_top)};
        if (i + 1 < n) page.push_back(in_half(i + 1, slot::half_bottom));
        pages.push_back(std::move(page));
    }
    return pages;
}

LayoutPlan plan_ticket_pages(int n, TicketMode mode) {
    if (n < 1) throw UserInputError("请至少添加 1 张火车票图片。");
    if (mode == TicketMode::single) return {{in_half(0, slot::half_top)}};
    if (mode == TicketMode::two) {
        PagePlan page{in_half(0, slot::half_top)};
        if (n >= 2) page.push_back(in_half(1, slot::half_bottom));
        return {page};
    }
    if (mode == TicketMode::two22) {
        PagePlan page{in_cell(0, 0)};
        if (n >= 2) page.push_back(in_cell(1, 1));
        return {page};
    }
    LayoutPlan pages;  // "four": groups of four, cells filled from the top-left
    for (int first = 0; first < n; first += 4) {
        PagePlan page;
        for (int cell = 0; cell < std::min(4, n - first); ++cell)
            page.push_back(in_cell(first + cell, cell));
        pages.push_back(std::move(page));
    }
    return pages;
}

int documents_placed(const LayoutPlan& plan) {
    int placed = 0;
    for (const PagePlan& page : plan)
        for (const Placement& p : page) placed = std::max(placed, p.item + 1);
    return placed;
}

void compose_page(QImage& page, const PagePlan& plan, const std::vector<QImage>& images,
                  bool cut_lines) {
    fill_white(page);
    std::map<std::pair<int, std::pair<int, int>>, QImage> fitted;  // "repeat" fits once
    std::vector<QSize> pasted;
    pasted.reserve(plan.size());
    for (const Placement& p : plan) {
        auto key = std::make_pair(p.item, std::make_pair(p.box.w, p.box.h));
        auto it = fitted.find(key);
        if (it == fitted.end())
            it = fitted.emplace(key, img_fit(images.at(p.item), p.box.w, p.box.h)).first;
        paste_center(page, it->second, p.centre.x, p.centre.y);
        pasted.push_back(it->second.size());
    }
    if (cut_lines) draw_cut_lines(page, plan, pasted);
}

PageSequence page_sequence(const LayoutPlan& plan, const std::vector<QImage>& images,
                           bool cut_lines) {
    std::vector<PageSequence::Recipe> recipes;
    recipes.reserve(plan.size());
    for (const PagePlan& page_plan : plan) {
        // The page's own documents, renumbered in the order the plan first names them.
        PagePlan own = page_plan;
        std::vector<QImage> used;
        std::map<int, int> renumbered;
        for (Placement& p : own) {
            auto [it, fresh] = renumbered.emplace(p.item, int(used.size()));
            if (fresh) used.push_back(images.at(size_t(p.item)));
            p.item = it->second;
        }
        recipes.emplace_back(
            [own = std::move(own), used = std::move(used), cut_lines](QImage& page) {
                if (page.size() != QSize(A4W, A4H) || page.format() != QImage::Format_RGB888)
                    page = a4_blank();
                compose_page(page, own, used, cut_lines);
            });
    }
    return PageSequence(std::move(recipes));
}

PageList compose_pages(const LayoutPlan& plan, const std::vector<QImage>& images, bool cut_lines) {
    return page_sequence(plan, images, cut_lines).all();
}

PageList invoice_pages(const std::vector<QImage>& invoices, InvoiceMode mode, bool cut_lines) {
    return invoice_sequence(invoices, mode, cut_lines).all();
}

PageList ticket_pages(const std::vector<QImage>& tickets, TicketMode mode, bool cut_lines) {
    return ticket_sequence(tickets, mode, cut_lines).all();
}

PageSequence invoice_sequence(const std::vector<QImage>& invoices, InvoiceMode mode,
                              bool cut_lines) {
    return page_sequence(plan_invoice_pages(static_cast<int>(invoices.size()), mode), invoices,
                         cut_lines);
}

PageSequence ticket_sequence(const std::vector<QImage>& tickets, TicketMode mode, bool cut_lines) {
    return page_sequence(plan_ticket_pages(static_cast<int>(tickets.size()), mode), tickets,
                         cut_lines);
}

}  // namespace plenvor
