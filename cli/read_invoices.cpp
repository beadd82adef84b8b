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

invoice::Ledger read_invoices(const QStringList& files) {
    auto read = [&](int index) -> Read {
        const QString& path = files[index];
        const SourceKind kind = source_kind(file_extension(path));
        try {
            const QImage page = open_source_image(path, kind);
            return {invoice::read_invoice(path, kind, page), {}, size_t(page.sizeInBytes())};
        } catch (const ImportError& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
    // Only the fields read are kept; reading took the page and about as much again.
    BatchOpener<Read> pool(int(files.size()), read, [](const Read& r) {
        return JobBytes{0, 2 * r.page_bytes};
    });
    invoice::Ledger ledger;
    for (int i = 0; i < files.size(); ++i) {
        Read r = pool.take(i);
        ledger.add(files[i], r.data, r.failure);
    }
    return ledger;
}

QStringList without_duplicate_invoices(const QStringList& files) {
    const invoice::Ledger ledger = read_invoices(files);
    QStringList kept;
    for (const invoice::LedgerEntry& e : ledger.entries()) {
        if (e.duplicate_of < 0) {
            kept << e.path;
            continue;
        }
        print_err(QStringLiteral("重复，跳过：%1（与 %2 相同）")
                      .arg(e.path, ledger.entries()[size_t(e.duplicate_of)].path));
    }
    return kept;
}

}  // namespace plenvor::cli
