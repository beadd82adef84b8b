#pragma once
// What a tab's list box shows of its invoices: a mark on duplicate rows, each row's data in its
// tooltip, the totals line under the list, and the box after an add that brought duplicates.
#include <vector>

#include "invoice/ledger.h"

class QLabel;
class QListWidget;

namespace plenvor {

class FlowUi;

// Row i of `lb` shows entry i of `ledger` (both the same length): a duplicate row gets the
// warning icon, the others none; every row's tooltip is its entry_tooltip. The rows' texts
// (the files' labels) are left as they are.
void mark_rows(QListWidget* lb, const invoice::Ledger& ledger);

// The totals line: totals_text of the ledger, also as the label's accessible name.
void show_totals(QLabel* line, const invoice::Ledger& ledger);

// After an add whose first new entry is `first_new`: when it brought duplicates, one box
// "重复的发票" names each and the file it repeats and offers "删除新添加的重复项". Returns the
// rows to drop, last first, when that is pressed; none when cancelled or there were none.
std::vector<int> ask_to_drop_new_copies(const invoice::Ledger& ledger, int first_new, FlowUi& ui);

}  // namespace plenvor
