/*
 * Parses the comma-separated text of an invoice QR code and writes money as text. parse_qr_payload
 * splits the text, looks for an amount followed by a date, and tells the kind of invoice from the
 * fields before that pair; text that doesn't fit is refused whole. to_invoice_data then carries
 * the result into the record shared with the other sources.
 */
#include "invoice/qr_payload.h"

#include <algorithm>
#include <vector>

namespace plenvor::invoice {

namespace {

// False for an empty string, whereas alnum accepts one, so the fields after the date may be empty.
bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool alnum(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Checks neither digits nor overflow: callers pass only digits, four at most.
int to_int(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// "123", "123.4", "123.45", negative on red-letter (cancelling) invoices.
std::optional<Fen> amount_of(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') negative = true, s.remove_prefix(1);
    const size_t dot = s.find('.');
    const std::string_view yuan = s.substr(0, dot);
    const std::string_view fen =
        dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    // Twelve digits of yuan keep the value in fen far below the limit of 64 bits. A lone "-" fails
    // here too, as nothing is left of it.
    if (!all_digits(yuan) || yuan.size() > 12) return std::nullopt;
    if (dot != std::string_view::npos && (fen.empty() || fen.size() > 2 || !all_digits(fen)))
        return std::nullopt;
    Fen v = 0;
    for (char c : yuan) v = v * 10 + (c - '0');
    v *= 100;
    // A single decimal is tenths of a yuan: "123.4" gives 12300 + 40 = 12340 fen, "123.45" gives
    // 12345.
    if (!fen.empty()) v += fen.size() == 1 ? (fen[0] - '0') * 10 : to_int(fen);
    return negative ? -v : v;
}

// yyyymmdd or yyyy-mm-dd, a day that exists.
std::optional<QDate> date_of(std::string_view s) {
    std::string_view y, m, d;
    if (s.size() == 8 && all_digits(s)) {
        y = s.substr(0, 4), m = s.substr(4, 2), d = s.substr(6, 2);
    } else if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
        if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // QDate refuses days that don't exist, such as 20230230.
    const QDate date(to_int(y), to_int(m), to_int(d));
    if (!date.isValid() || date.year() < 1990 || date.year() > 2199) return std::nullopt;
    return date;
}

QString latin(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

std::optional<QrPayload> parse_qr_payload(std::string_view text) {
    if (text.size() > MAX_PAYLOAD_BYTES) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    // Only printable ASCII passes, so latin() converts the fields without loss.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }))
        return std::nullopt;
    std::vector<std::string_view> f;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        // For the last field `comma` is npos, and substr cuts the overlong length to what is left.
        // A comma at the end thus adds an empty field.
        f.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Five fields are the shortest form: two for the type, a number, an amount and a date.
    if (f.size() < 5 || f[0] != "01" || f[1].size() != 2 || !all_digits(f[1])) return std::nullopt;

    // The amount and the date that follows it anchor the rest: the identity fields come
    // before them, the check code and the signature after.
    size_t d = 4;
    while (d < f.size() && !(amount_of(f[d - 1]) && date_of(f[d]))) ++d;
    if (d >= f.size()) return std::nullopt;
    // With a code and a number the date is field 5, so identity is 2; with a number alone it is
    // field 4 and identity is 1.
    const size_t identity = d - 3;  // fields between the type and the amount
    QrPayload p;
    p.amount = *amount_of(f[d - 1]);
    p.date = *date_of(f[d]);
    if (identity == 1) {
        if (f[2].size() != 20 || !all_digits(f[2])) return std::nullopt;
        p.kind = PayloadKind::Railway;
        p.number = latin(f[2]);
    } else if (identity == 2) {
        const std::string_view code = f[2], number = f[3];
        if (!all_digits(number)) return std::nullopt;
        // An empty code still takes up its field, which tells this form from the railway one.
        if (code.empty()) {
            if (number.size() != 20) return std::nullopt;
            p.kind = PayloadKind::Digital;
        } else {
            if ((code.size() != 10 && code.size() != 12) || !all_digits(code)) return std::nullopt;
            if (number.size() != 8 && number.size() != 20) return std::nullopt;
            p.kind = PayloadKind::OldVat;
            p.code = latin(code);
        }
        p.number = latin(number);
    } else {
        return std::nullopt;
    }
    p.amount_includes_tax = p.kind != PayloadKind::OldVat;

    // Can't wrap, as `d` is a valid index here.
    const size_t trailing = f.size() - d - 1;
    if (trailing > 4) return std::nullopt;
    for (size_t i = d + 1; i < f.size(); ++i)
        if (f[i].size() > 64 || !alnum(f[i])) return std::nullopt;
    // The check code is all digits; a railway ticket's last field is a signature instead.
    if (trailing >= 1 && p.kind != PayloadKind::Railway && all_digits(f[d + 1]))
        p.check_code = latin(f[d + 1]);
    return p;
}

// Sets either the total or the amount before tax, and leaves the other unknown.
InvoiceData to_invoice_data(const QrPayload& p) {
    InvoiceData data;
    data.number = p.number;
    data.code = p.code;
    data.date = p.date;
    data.check_code = p.check_code;
    (p.amount_includes_tax ? data.total : data.amount) = p.amount;
    data.sources = FromQr;
    return data;
}

QString fen_text(Fen fen) {
    const bool negative = fen < 0;
    // Adding 1 before negating avoids overflow at the lowest qint64, which has no positive
    // counterpart; -5 gives 4 + 1 = 5.
    const quint64 v = negative ? quint64(-(fen + 1)) + 1 : quint64(fen);
    QString yuan = QString::number(v / 100);
    // Goes from the right so that positions still to come don't shift, and stops before 0 to avoid
    // a leading comma: 123456 becomes 123,456.
    for (int i = int(yuan.size()) - 3; i > 0; i -= 3) yuan.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + yuan + QLatin1Char('.') +
           QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace plenvor::invoice
