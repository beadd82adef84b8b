/*
 * Carries a ledger's findings over to a tab's list box, totals label and duplicates box; nothing
 * here changes the ledger or removes rows, the caller does that with the returned indexes.
 */
#include "invoice/ui/list_marks.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <algorithm>

#include "ui/flow_ui.h"

namespace plenvor {

void mark_rows(QListWidget* lb, const invoice::Ledger& ledger) {
    const QIcon duplicate = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Stays within the shorter of the two should list and ledger differ in length.
    const int rows = std::min(lb->count(), int(ledger.entries().size()));
    for (int i = 0; i < rows; ++i) {
        QListWidgetItem* item = lb->item(i);
        const bool repeats = ledger.entries()[size_t(i)].duplicate_of >= 0;
        // The empty icon clears a mark left from an earlier call.
        item->setIcon(repeats ? duplicate : QIcon());
        item->setToolTip(invoice::entry_tooltip(ledger, i));
    }
}

void show_totals(QLabel* line, const invoice::Ledger& ledger) {
    line->setText(invoice::totals_text(ledger.totals()));
    line->setAccessibleName(line->text());
}

std::vector<int> ask_to_drop_new_copies(const invoice::Ledger& ledger, int first_new, FlowUi& ui) {
    std::vector<int> copies = invoice::new_duplicates(ledger, first_new);
    if (copies.empty()) return {};
    const FlowMessage box{FlowMessage::Warning, QStringLiteral("重复的发票"),
                          invoice::duplicates_box_text(ledger, first_new)};
    if (!ui.ask(box, QStringLiteral("删除新添加的重复项"))) return {};
    // Last first, so that dropping a row does not shift those still to go: of rows 3 and 5, 5 goes
    // first and 3 keeps its place.
    std::reverse(copies.begin(), copies.end());
    return copies;
}

}  // namespace plenvor
