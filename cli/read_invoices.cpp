/*
 * Turns a list of files into items, reads each item's invoice and can leave out the repeats.
 * list_items settles the items, read_invoices opens and reads them through a BatchOpener and adds
 * the results to a ledger in list order, and without_duplicate_invoices filters the same list by
 * that ledger. An item and its ledger entry are matched by index alone, so that order has to be
 * kept.
 */
#include "cli/read_invoices.h"

#include "cli/cli_common.h"
#include "invoice/invoice_reader.h"
#include "io/batch_open.h"
#include "io/source_import.h"

namespace plenvor::cli {

namespace {

struct Read {
    invoice::InvoiceData data;
    QString failure;
    size_t page_bytes = 0;  // the opened page's, for the opener's budget
};

}  // namespace

// `failed` may be null when all_pages is false, because that path returns before using it.
std::vector<ListItem> list_items(const QStringList& files, bool all_pages, QString* failed) {
    std::vector<ListItem> items;
    if (!all_pages) {
        for (const QString& f : files) items.push_back({f});
        return items;
    }
    struct Counted {
        int pages = 0;
        QString failure;
    };
    BatchOpener<Counted> counting(
        int(files.size()),
        [&](int i) -> Counted {
            try {
                return {source_page_count(files[i], source_kind(file_extension(files[i]))), {}};
            } catch (const std::exception& e) {
                return {0, open_failure_text(files[i], e)};
            }
        },
        [](const Counted&) {
            return JobBytes{0, size_t(4) << 20};
        });
    for (int i = 0; i < files.size(); ++i) {
        const Counted c = counting.take(i);
        if (!c.failure.isEmpty()) {
            // Results are taken in file order, so the text kept belongs to the first failing file
            // of the list, whichever job failed first.
            if (failed->isEmpty()) *failed = c.failure;
            continue;
        }
        // A file of one page stays unsplit and keeps its bare path as its name; one of three pages
        // gives pages 0, 1 and 2, all split.
        for (int p = 0; p < c.pages; ++p) items.push_back({files[i], p, c.pages, c.pages > 1});
    }
    return items;
}

QString item_name(const ListItem& item) {
    if (!item.split) return item.path;
    return QStringLiteral("%1（第 %2/%3 页）")
        .arg(item.path)
        .arg(item.page + 1)
        .arg(item.page_count);
}

invoice::Ledger read_invoices(const std::vector<ListItem>& items) {
    auto read = [&](int index) -> Read {
        const ListItem& item = items[size_t(index)];
        const SourceKind kind = source_kind(file_extension(item.path));
        try {
            const QImage page = open_source_page(item.path, kind, item.page).image;
            return {invoice::read_invoice(item.path, kind, page, item.page),
                    {},
                    size_t(page.sizeInBytes())};
        } catch (const ImportError& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
    // Only the fields read are kept; reading took the page and about as much again.
    BatchOpener<Read> pool(int(items.size()), read, [](const Read& r) {
        return JobBytes{0, 2 * r.page_bytes};
    });
    invoice::Ledger ledger;
    for (int i = 0; i < int(items.size()); ++i) {
        Read r = pool.take(i);
        ledger.add(items[size_t(i)].path, r.data, r.failure, items[size_t(i)].page);
    }
    return ledger;
}

invoice::Ledger read_invoices(const QStringList& files) {
    return read_invoices(list_items(files, false, nullptr));
}

std::vector<ListItem> without_duplicate_invoices(const std::vector<ListItem>& items) {
    const invoice::Ledger ledger = read_invoices(items);
    const auto& entries = ledger.entries();
    std::vector<ListItem> kept;
    for (size_t i = 0; i < entries.size(); ++i) {
        const invoice::LedgerEntry& e = entries[i];
        int repeats = e.duplicate_of;
        // A continuing page shares the fate of the entry it continues. If items 0 and 1 are one
        // invoice and 2 and 3 its copy, entry 2 repeats 0, and entry 3 continues 2 and so also
        // repeats 0: both are skipped, while 1 continues 0 and is kept.
        if (e.continues >= 0) repeats = entries[size_t(e.continues)].duplicate_of;
        if (repeats < 0) {
            kept.push_back(items[i]);
            continue;
        }
        print_err(QStringLiteral("重复，跳过：%1（与 %2 相同）")
                      .arg(item_name(items[i]), item_name(items[size_t(repeats)])));
    }
    return kept;
}

}  // namespace plenvor::cli
