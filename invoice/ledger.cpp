/*
 * Keeps the list of invoice entries, works out which of them repeat or continue earlier ones, and
 * turns the result into totals, texts and CSV. The links between entries are list indices, so
 * adding, removing, inserting or reordering makes them stale and ends by running mark_duplicates.
 * The functions outside the class only read those links through entries().
 */
#include "invoice/ledger.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace plenvor::invoice {

// Checking `a` alone is enough, as equal numbers make `b` recognised too. The relation is not
// transitive: an entry without a code matches two entries of the same number whose codes differ,
// though those two don't match each other.
bool same_invoice(const InvoiceData& a, const InvoiceData& b) {
    if (!a.recognised() || a.number != b.number) return false;
    return a.code.isEmpty() || b.code.isEmpty() || a.code == b.code;
}

void Ledger::add(const QString& path, const InvoiceData& data, const QString& failure, int page) {
    // Both -1 links are placeholders that mark_duplicates works out next.
    entries_.push_back({path, data, -1, failure, page, -1});
    mark_duplicates();
}

void Ledger::remove(int index) {
    entries_.erase(entries_.begin() + index);
    mark_duplicates();
}

void Ledger::remove(const std::vector<int>& indices) {
    std::vector<LedgerEntry> kept;
    // The min keeps the unsigned subtraction from wrapping should there be more indices than
    // entries.
    kept.reserve(entries_.size() - std::min(entries_.size(), indices.size()));
    auto next = indices.begin();
    for (size_t i = 0; i < entries_.size(); ++i) {
        // One walk over both lists: `next` moves on only at a match, so an index out of order or
        // given twice would stop it there and the rest would be kept. With {1, 3} and five
        // entries, 0, 2 and 4 stay.
        if (next != indices.end() && *next == int(i)) {
            ++next;
            continue;
        }
        kept.push_back(std::move(entries_[i]));
    }
    entries_ = std::move(kept);
    mark_duplicates();
}

void Ledger::insert(std::vector<std::pair<int, LedgerEntry>> at) {
    // Each index counts in the finished list, so the lower ones must be in place first. Into [a,
    // c], b at 1 and then d at 3 gives a, b, c, d; d first would land past the end.
    for (auto& [index, entry] : at) entries_.insert(entries_.begin() + index, std::move(entry));
    mark_duplicates();
}

// The first copy in list order is the one counted, so a move can swap which one is marked.
void Ledger::reorder(const std::vector<int>& order) {
    std::vector<LedgerEntry> moved;
    moved.reserve(order.size());
    // Entries are moved out, so an index appearing twice in `order` would yield an emptied entry
    // the second time.
    for (int i : order) moved.push_back(std::move(entries_[size_t(i)]));
    entries_ = std::move(moved);
    mark_duplicates();
}

void Ledger::clear() { entries_.clear(); }

namespace {

// The entry `i` continues, or -1: the invoice of the nearest earlier entry of its file, when `i`
// is a later page with no number of its own or with that invoice's. A page that could not be
// opened continues nothing: it stays in view as a failure.
int continued_entry(const std::vector<LedgerEntry>& entries, size_t i) {
    const LedgerEntry& e = entries[i];
    if (e.page == 0 || !e.failure.isEmpty()) return -1;
    for (size_t j = i; j-- > 0;) {
        // Passes over other files and pages not before this one, so a page dragged above its first
        // page no longer continues it.
        if (entries[j].path != e.path || entries[j].page >= e.page) continue;
        // Goes straight to the head of the chain: when page 3 follows page 2, which continues page
        // 1, it gets page 1's index. This needs the earlier entries' links to be set already.
        const int invoice = entries[j].continues >= 0 ? entries[j].continues : int(j);
        const InvoiceData& first = entries[size_t(invoice)].data;
        // The head may itself lack a number: a later page without one still continues it, while a
        // page with a number then stands as its own invoice.
        if (!e.data.recognised() || same_invoice(first, e.data)) return invoice;
        return -1;
    }
    return -1;
}

}  // namespace

// Marked afresh after every change: removing the first copy makes the next one the original.
void Ledger::mark_duplicates() {
    // Runs upwards because entry i relies on the links of the entries before it, already renewed
    // in this pass. Each entry may scan all earlier ones, which is why changes to many entries
    // mark once at the end.
    for (size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].duplicate_of = -1;
        entries_[i].continues = continued_entry(entries_, i);
        if (entries_[i].continues >= 0) continue;
        for (size_t j = 0; j < i; ++j) {
            // Copies and continuation pages are no originals, so duplicate_of leads to an original
            // in one step: of three equal invoices at 0, 1 and 2, both 1 and 2 point to 0.
            if (entries_[j].duplicate_of < 0 && entries_[j].continues < 0 &&
                same_invoice(entries_[j].data, entries_[i].data)) {
                entries_[i].duplicate_of = int(j);
                break;
            }
        }
    }
}

// Duplicates and unrecognised entries still count as entries; only the money leaves duplicates
// out. Two copies of a 100.00 invoice and one unrecognised entry without a total give count 3,
// duplicates 1 and total 100.00.
Totals Ledger::totals() const {
    Totals t;
    for (const LedgerEntry& e : entries_) {
        if (e.continues >= 0) {
            ++t.continuations;
            continue;
        }
        ++t.count;
        if (!e.data.recognised()) ++t.unrecognised;
        if (e.duplicate_of >= 0) {
            ++t.duplicates;
            continue;
        }
        // An unknown total adds nothing. The amount before tax is not used in its place, as when
        // only an old VAT invoice's QR was read.
        if (e.data.total) t.total += *e.data.total;
    }
    return t;
}

QString totals_text(const Totals& t) {
    QString s = QStringLiteral("共 %1 张 · 价税合计 ¥%2").arg(t.count).arg(fen_text(t.total));
    if (t.unrecognised) s += QStringLiteral(" · 未识别 %1 张").arg(t.unrecognised);
    if (t.duplicates) s += QStringLiteral(" · 重复 %1 张").arg(t.duplicates);
    if (t.continuations) s += QStringLiteral(" · 续页 %1 页").arg(t.continuations);
    return s;
}

QString source_text(const InvoiceData& d) {
    QStringList parts;
    if (d.sources & FromQr) parts << QStringLiteral("QR");
    if (d.sources & FromText) parts << QStringLiteral("文字");
    if (d.sources & FromOfdData) parts << QStringLiteral("OFD");
    return parts.join(QLatin1Char('+'));
}

QString remark_text(const LedgerEntry& e) {
    const InvoiceData& d = e.data;
    QStringList parts;
    // Only the first state that fits is named, so a file that failed to open is not also called
    // unrecognised. The two QR remarks are independent and may follow it.
    if (!e.failure.isEmpty())
        parts << QStringLiteral("无法打开");
    else if (e.continues >= 0)
        parts << QStringLiteral("续页");
    else if (!d.recognised())
        parts << QStringLiteral("未识别");
    if (d.qr_text_mismatch) parts << QStringLiteral("二维码与文字不符");
    if (d.several_codes) parts << QStringLiteral("多个二维码");
    return parts.join(QStringLiteral("；"));
}

QString entry_name(const LedgerEntry& e) {
    const QString name = QFileInfo(e.path).fileName();
    // arg() applies to the suffix alone, so a "%1" in a file name stays as it is.
    return e.page > 0 ? name + QStringLiteral(" 第%1页").arg(e.page + 1) : name;
}

QString entry_tooltip(const Ledger& ledger, int index) {
    const LedgerEntry& e = ledger.entries()[size_t(index)];
    const InvoiceData& d = e.data;
    QStringList lines;
    // The states without invoice data of their own to show return early, so the lines below are
    // for recognised entries.
    if (!e.failure.isEmpty()) return QStringLiteral("无法打开：") + e.failure;
    if (e.continues >= 0)
        return QStringLiteral("续页：接 %1").arg(entry_name(ledger.entries()[size_t(e.continues)]));
    if (!d.recognised()) return QStringLiteral("未识别");
    const auto add = [&](const char* label, const QString& value) {
        if (!value.isEmpty()) lines << QString::fromUtf8(label) + QStringLiteral("：") + value;
    };
    const auto money = [](const std::optional<Fen>& v) {
        return v ? QStringLiteral("¥") + fen_text(*v) : QString();
    };
    add("发票号码", d.number);
    add("发票代码", d.code);
    add("开票日期", d.date.isValid() ? d.date.toString(Qt::ISODate) : QString());
    add("价税合计", money(d.total));
    add("金额", money(d.amount));
    add("税额", money(d.tax));
    add("销售方", d.seller);
    add("购买方", d.buyer);
    add("来源", source_text(d));
    if (e.duplicate_of >= 0)
        lines << QStringLiteral("重复：与 %1 是同一张发票")
                     .arg(entry_name(ledger.entries()[size_t(e.duplicate_of)]));
    if (const QString remark = remark_text(e); !remark.isEmpty()) lines << remark;
    return lines.join(QLatin1Char('\n'));
}

std::vector<int> new_duplicates(const Ledger& ledger, int first_new) {
    std::vector<int> out;
    const auto& entries = ledger.entries();
    for (size_t i = size_t(std::max(first_new, 0)); i < entries.size(); ++i) {
        // A continuation page is listed only when the entry it continues is new as well. With
        // first_new 2, entry 2 repeating 0 and entry 3 continuing 2, the result is {2, 3},
        // ascending as Ledger::remove needs it.
        const int continued = entries[i].continues;
        if (entries[i].duplicate_of >= 0 ||
            (continued >= first_new && entries[size_t(continued)].duplicate_of >= 0))
            out.push_back(int(i));
    }
    return out;
}

QString duplicates_box_text(const Ledger& ledger, int first_new) {
    QStringList lines;
    for (int i : new_duplicates(ledger, first_new)) {
        const LedgerEntry& e = ledger.entries()[size_t(i)];
        if (e.duplicate_of < 0) continue;  // a page continuing a copy goes with it unnamed
        // The two-argument arg() fills both places at once, so a "%2" in the first name is not
        // replaced by the second.
        lines << QStringLiteral("%1 与 %2 是同一张发票")
                     .arg(entry_name(e), entry_name(ledger.entries()[size_t(e.duplicate_of)]));
    }
    if (lines.isEmpty()) return {};
    // Counts the lines before the heading joins them, so it gives the number of repeated invoices,
    // not of pages.
    lines.prepend(QStringLiteral("新添加的文件中有 %1 张重复的发票：").arg(lines.size()));
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Quotes inside a quoted field are doubled: a"b becomes "a""b".
QString csv_field(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Unlike fen_text it groups no thousands, whose commas would force quoting. The sign is taken off
// first so that the remainder is positive: -5 fen gives "-0.05". An unknown amount is an empty
// field, not 0.00.
QString money(const std::optional<Fen>& v) {
    if (!v) return {};
    const Fen a = *v < 0 ? -*v : *v;
    return QStringLiteral("%1%2.%3")
        .arg(*v < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QByteArray ledger_csv(const Ledger& ledger) {
    QString out = QStringLiteral(
        "序号,文件,发票代码,发票号码,开票日期,销售方,购买方,价税合计,金额,税额,来源,重复,备注\r\n");
    const auto& entries = ledger.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const LedgerEntry& e = entries[i];
        const InvoiceData& d = e.data;
        const QString repeats =
            e.duplicate_of >= 0 ? entry_name(entries[size_t(e.duplicate_of)]) : QString();
        // The order must match the header row above. Continuation pages get a row and a number as
        // well.
        const QStringList row = {QString::number(i + 1),
                                 entry_name(e),
                                 d.code,
                                 d.number,
                                 d.date.isValid() ? d.date.toString(Qt::ISODate) : QString(),
                                 d.seller,
                                 d.buyer,
                                 money(d.total),
                                 money(d.amount),
                                 money(d.tax),
                                 source_text(d),
                                 repeats,
                                 remark_text(e)};
        QStringList fields;
        for (const QString& f : row) fields << csv_field(f);
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

}  // namespace plenvor::invoice
