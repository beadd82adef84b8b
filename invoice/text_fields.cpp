/*
 * Turns the text of an invoice page, or the tagged values of an OFD package, into InvoiceData.
 * page_lines groups positioned runs into lines; text_fields squeezes each line with compact and
 * tries one pattern after another on it, while ofd_data_fields picks the field by tag name and
 * checks the value's shape. Both convert through amount_of and date_of and store through
 * keep_first, so a later value never replaces one already found. Compiled patterns come from the
 * cache in re(), which all threads share under a mutex.
 */
#include "invoice/text_fields.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace plenvor::invoice {

namespace {

// NFKC turns full-width digits, "：", "（", "）" and "￥" into their ASCII (or ¥) forms.
QString compact(const QString& line) {
    QString s = line.normalized(QString::NormalizationForm_KC);
    // Also takes out the blanks page_lines puts between runs, so the patterns below allow for
    // none; names lose theirs as well.
    s.removeIf([](QChar c) { return c.isSpace(); });
    return s;
}

// Yuan text to fen. The sign comes off first so that yuan and fen add up as magnitudes:
// "-1,234.56" becomes "1234.56", 1234 * 100 + 56 = 123456, returned as -123456. "-0.50" keeps its
// sign this way too, which a yuan part of 0 could not carry.
std::optional<Fen> amount_of(QString s) {
    s.remove(QLatin1Char(','));
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) s.remove(0, 1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    // At least one digit before the point and two after it: in "1234.56" the point is at 4 of 7,
    // and 7 - 4 = 3. The limit of 12 keeps yuan * 100 well inside 64 bits.
    if (dot < 1 || s.size() - dot != 3 || dot > 12) return std::nullopt;
    bool ok_yuan = false, ok_fen = false;
    const qint64 yuan = s.left(dot).toLongLong(&ok_yuan);
    const qint64 fen = s.mid(dot + 1).toLongLong(&ok_fen);
    if (!ok_yuan || !ok_fen) return std::nullopt;
    const Fen v = yuan * 100 + fen;
    return negative ? -v : v;
}

// An amount as printed: "¥1,234.56", the sign optional; digits right before or after it end
// the match, so "12a.45" or "1234.567" is no amount.
const QString kAmount =
    QStringLiteral("¥?(-?\\d{1,3}(?:,\\d{3})+\\.\\d{2}|-?\\d{1,12}\\.\\d{2})(?![\\d.])");
// Groups 1 to 3 are year, month and day; date_of reads them by number, so a pattern built around
// this one must not open a group before it.
const QString kDate = QStringLiteral("(\\d{4})(?:年|-|/|\\.)(\\d{1,2})(?:月|-|/|\\.)(\\d{1,2})日?");

// The patterns run on the import workers. They are std::wregex rather than QRegularExpression,
// whose per-thread state crashes at thread exit in the static MinGW build (Qt 6.4) once a
// worker that matched ends.
struct Match {
    bool ok = false;
    // Index 0 is the whole match, the pattern's groups follow. A group that took no part is an
    // empty string, just as captured() gives for an index out of range or a failed match.
    std::vector<QString> groups;
    qsizetype end = 0;  // in the subject's wide characters: only for handing back to match()

    bool hasMatch() const { return ok; }
    QString captured(int i) const {
        return size_t(i) < groups.size() ? groups[size_t(i)] : QString();
    }
    qsizetype capturedEnd() const { return end; }
};

// A compiled expression plus the one thing std::wregex has no syntax for: a leading "\\G", which
// is cut off here and turned into the match_continuous flag.
class Pattern {
  public:
    explicit Pattern(const QString& pattern) {
        QString p = pattern;
        // "\\G": the match must start where the search does.
        if (p.startsWith(QStringLiteral("\\G"))) continuous_ = true, p.remove(0, 2);
        re_ = std::make_shared<const std::wregex>(p.toStdWString());
    }
    // Searches `subject` from `at` (0, or the capturedEnd() of an earlier match on it).
    Match match(const QString& subject, qsizetype at = 0) const {
        // Positions count in this wide string, not in the QString: where wchar_t has 32 bits, a
        // character outside the basic plane is one unit here but two QChars there.
        const std::wstring w = subject.toStdWString();
        Match out;
        if (at < 0 || size_t(at) > w.size()) return out;
        auto flags = continuous_ ? std::regex_constants::match_continuous
                                 : std::regex_constants::match_default;
        // Tells the search that a character stands before `at`, so that the middle of a line is
        // not taken for its beginning.
        if (at > 0) flags |= std::regex_constants::match_prev_avail;
        std::wsmatch m;
        if (!std::regex_search(w.cbegin() + at, w.cend(), m, *re_, flags)) return out;
        out.ok = true;
        // The groups are copied out because `m` points into `w`, which ends with this call.
        for (size_t i = 0; i < m.size(); ++i)
            out.groups.push_back(m[i].matched ? QString::fromStdWString(m[i].str()) : QString());
        // position(0) counts from where the search began, hence the added `at`.
        out.end = at + qsizetype(m.position(0) + m.length(0));
        return out;
    }

  private:
    std::shared_ptr<const std::wregex> re_;
    bool continuous_ = false;
};

// Each pattern is compiled once for the process; copies share it, and matching a const
// std::wregex from several threads at once is safe.
Pattern re(const QString& pattern) {
    // The lock covers compiling too, so two workers asking for the same new pattern build it once.
    // Entries stay until the process ends: build patterns from fixed pieces, not from invoice
    // text, or the map keeps growing.
    static std::mutex mutex;
    static std::map<QString, Pattern> cache;
    const std::lock_guard lock(mutex);
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.emplace(pattern, Pattern(pattern)).first;
    return it->second;
}

// Expects year, month and day in groups 1 to 3, as kDate and the packed yyyymmdd pattern have
// them. A date that does not exist, such as 2024-02-30, or a year outside 1990 to 2199 gives
// nullopt.
std::optional<QDate> date_of(const Match& m) {
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid() || d.year() < 1990 || d.year() > 2199) return std::nullopt;
    return d;
}

// An unreadable value (nullopt) leaves the field open, so a later line or tag can still fill it.
template <class T>
void keep_first(std::optional<T>& field, std::optional<T> value) {
    if (!field && value) field = value;
}

void keep_first(QString& field, const QString& value) {
    if (field.isEmpty()) field = value;
}

// Where a party's name ends on a line that carries more than the name.
const QString kNameEnd =
    QStringLiteral("(?=购买方|购方|销售方|销方|名称:|统一社会信用代码|纳税人识别号|地址|开户行|$)");

// Walks the party labels of one line from left to right. "购买方名称:甲公司销售方名称:乙公司" sets the buyer to
// 甲公司, then the seller to 乙公司. `current_party` belongs to the caller and outlives the line: a
// heading "购买方" alone only sets it, and a bare "名称:" further on or on a later line then goes to
// the buyer. Each token takes at least one character, so the loop ends.
void read_parties(const QString& line, QString& current_party, InvoiceData& d) {
    const Pattern token = re(QStringLiteral("(购买方|购方|销售方|销方)(名称)?:?|名称:"));
    qsizetype at = 0;
    for (;;) {
        const Match m = token.match(line, at);
        if (!m.hasMatch()) return;
        at = m.capturedEnd();
        const bool names_party = !m.captured(1).isEmpty();
        if (names_party)
            current_party =
                QLatin1String(m.captured(1).startsWith(QStringLiteral("购")) ? "buyer" : "seller");
        if (names_party && m.captured(2).isEmpty()) continue;
        // "\\G" ties the name to the end of its label. kNameEnd only looks ahead, so `at` stops
        // before the next label and the next round still finds it.
        const Match name = re(QStringLiteral("\\G(.+?)") + kNameEnd).match(line, at);
        // With no party known yet, a bare "名称:" is passed over rather than guessed.
        if (!name.hasMatch() || current_party.isEmpty()) continue;
        const QString value = name.captured(1);
        keep_first(current_party == QLatin1String("buyer") ? d.buyer : d.seller, value);
        at = name.capturedEnd();
    }
}

}  // namespace

QStringList page_lines(std::vector<TextRun> runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const TextRun& a, const TextRun& b) { return a.y < b.y; });
    std::vector<std::vector<const TextRun*>> lines;
    for (const TextRun& r : runs) {
        if (!lines.empty()) {
            // Measured against the line's first run, not its latest, so a line cannot creep
            // downwards. With size 9 the tolerance is 3: runs at 100 and 102.5 share a line, one
            // at 105 starts the next although its neighbour is only 2.5 away.
            const TextRun& last = *lines.back().front();
            const double tolerance = std::max(last.size, r.size) / 3;
            if (std::abs(r.y - last.y) <= tolerance) {
                lines.back().push_back(&r);
                continue;
            }
        }
        lines.push_back({&r});
    }
    QStringList out;
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
        QStringList texts;
        for (const TextRun* r : line) texts << r->text;
        out << texts.join(QLatin1Char(' '));
    }
    return out;
}

InvoiceData text_fields(const QStringList& lines) {
    InvoiceData d;
    QString party;
    for (const QString& raw : lines) {
        const QString line = compact(raw);
        if (line.isEmpty()) continue;
        // The lookahead keeps a longer number from being cut to 8 digits. Without a match
        // captured(1) is empty, and the next line is tried.
        if (d.number.isEmpty())
            d.number =
                re(QStringLiteral("发票号码:?(\\d{20}|\\d{8})(?!\\d)")).match(line).captured(1);
        if (d.code.isEmpty())
            d.code =
                re(QStringLiteral("发票代码:?(\\d{12}|\\d{10})(?!\\d)")).match(line).captured(1);
        if (d.check_code.isEmpty())
            d.check_code = re(QStringLiteral("校验码:?(\\d{5,20})(?!\\d)")).match(line).captured(1);
        if (!d.date.isValid())
            if (const auto m = re(QStringLiteral("开票日期:?") + kDate).match(line); m.hasMatch())
                d.date = date_of(m).value_or(QDate());
        // "(小写)" is tried first because it stands right before the figure:
        // "价税合计(大写)壹佰圆整(小写)¥100.00" gives 10000 fen. The second pattern serves lines without that
        // label and skips whatever stands between "价税合计" and the amount.
        if (const auto m = re(QStringLiteral("\\(小写\\):?") + kAmount).match(line); m.hasMatch())
            keep_first(d.total, amount_of(m.captured(1)));
        else if (const auto t = re(QStringLiteral("价税合计.*?") + kAmount).match(line);
                 t.hasMatch())
            keep_first(d.total, amount_of(t.captured(1)));
        if (const auto m = re(QStringLiteral("合计金额:?") + kAmount).match(line); m.hasMatch())
            keep_first(d.amount, amount_of(m.captured(1)));
        if (const auto m = re(QStringLiteral("(?:合计)?税额:?") + kAmount).match(line);
            m.hasMatch())
            keep_first(d.tax, amount_of(m.captured(1)));
        // The totals row of the goods table: "合 计 ¥1,000.00 ¥130.00".
        if (const auto m =
                re(QStringLiteral("^合计") + kAmount + kAmount + QStringLiteral("$")).match(line);
            m.hasMatch()) {
            // With its blanks gone the row reads "合计¥1,000.00¥130.00": amount 100000 fen, tax
            // 13000. The anchors refuse a row with a third figure.
            keep_first(d.amount, amount_of(m.captured(1)));
            keep_first(d.tax, amount_of(m.captured(2)));
        }
        // Runs on every non-empty line, even once both names are known, to keep `party` up to
        // date.
        read_parties(line, party, d);
    }
    if (d.recognised() || d.date.isValid() || d.total || d.amount || !d.seller.isEmpty())
        d.sources = FromText;
    return d;
}

InvoiceData ofd_data_fields(const std::vector<std::pair<std::string, std::string>>& data) {
    enum Field { Number, Code, Date, Total, Amount, Tax, Seller, Buyer, Check };
    // Tags are compared whole and by case. Where several tags mean the same field, their order in
    // `data` decides, not their order here.
    static const std::vector<std::pair<QString, Field>> names = {
        {"InvoiceNo", Number},
        {"InvoiceNumber", Number},
        {"发票号码", Number},
        {"InvoiceCode", Code},
        {"发票代码", Code},
        {"IssueDate", Date},
        {"开票日期", Date},
        {"TaxInclusiveTotalAmount", Total},
        {"TotalTax-includedAmount", Total},
        {"价税合计", Total},
        {"TaxExclusiveTotalAmount", Amount},
        {"TotalAmWithoutTax", Amount},
        {"合计金额", Amount},
        {"TaxTotalAmount", Tax},
        {"TotalTaxAm", Tax},
        {"合计税额", Tax},
        {"SellerName", Seller},
        {"销售方名称", Seller},
        {"BuyerName", Buyer},
        {"购买方名称", Buyer},
        {"CheckCode", Check},
        {"校验码", Check},
    };
    InvoiceData d;
    for (const auto& [tag, text] : data) {
        const QString name = QString::fromStdString(tag);
        const auto it = std::find_if(names.begin(), names.end(),
                                     [&](const auto& n) { return n.first == name; });
        if (it == names.end()) continue;
        const QString value = compact(QString::fromStdString(text));
        // The value when it is all digits and of a listed length, else an empty string, which
        // keep_first stores without closing the field.
        const auto digits = [&](std::initializer_list<int> sizes) {
            const bool ok = std::find(sizes.begin(), sizes.end(), value.size()) != sizes.end() &&
                            re(QStringLiteral("^\\d+$")).match(value).hasMatch();
            return ok ? value : QString();
        };
        // Both patterns are anchored at either end, so "100元" is no amount; "100" gives 10000 fen.
        const auto amount = [&] {
            const auto m = re(QStringLiteral("^") + kAmount + QStringLiteral("$")).match(value);
            if (m.hasMatch()) return amount_of(m.captured(1));
            // Tag files also write whole yuan or one decimal: "100", "99.5".
            const auto plain = re(QStringLiteral("^(-?\\d{1,12})(?:\\.(\\d))?$")).match(value);
            if (!plain.hasMatch()) return std::optional<Fen>();
            const Fen yuan = plain.captured(1).toLongLong();
            const Fen tenths = plain.captured(2).isEmpty() ? 0 : plain.captured(2).toInt() * 10;
            return std::optional<Fen>(yuan * 100 + (yuan < 0 ? -tenths : tenths));
        };
        switch (it->second) {
            case Number:
                keep_first(d.number, digits({8, 20}));
                break;
            case Code:
                keep_first(d.code, digits({10, 12}));
                break;
            case Check:
                keep_first(d.check_code, digits({5, 6, 20}));
                break;
            case Date:
                if (!d.date.isValid()) {
                    // Left open at the end, so a time may follow: "2024-03-05T10:20:30" reads as 5
                    // March 2024.
                    const auto m = re(QStringLiteral("^") + kDate).match(value);
                    const auto packed =
                        re(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$")).match(value);
                    if (m.hasMatch())
                        d.date = date_of(m).value_or(QDate());
                    else if (packed.hasMatch())
                        d.date = date_of(packed).value_or(QDate());
                }
                break;
            case Total:
                keep_first(d.total, amount());
                break;
            case Amount:
                keep_first(d.amount, amount());
                break;
            case Tax:
                keep_first(d.tax, amount());
                break;
            case Seller:
                keep_first(d.seller, value);
                break;
            case Buyer:
                keep_first(d.buyer, value);
                break;
        }
    }
    if (d.recognised() || d.date.isValid() || d.total || d.amount || !d.seller.isEmpty())
        d.sources = FromOfdData;
    return d;
}

}  // namespace plenvor::invoice
