// The values of OFD attributes: arrays, numbers, colour components, UTF-8 text.
#include "io/ofd_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plenvor::ofd {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

}  // namespace

// The views point into the text behind `s`, which must outlive them. Runs of separators yield no
// empty tokens: "1, 2" gives two.
std::vector<std::string_view> tokens(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        const size_t start = i;
        while (i < s.size() && !is_space(s[i])) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

std::optional<double> to_number(std::string_view t) {
    // std::from_chars does not accept a leading plus sign.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole token must be consumed, so "12mm" is no number. The finiteness test is needed
    // because from_chars also parses "inf" and "nan".
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The leading numbers of an array, up to the first token that is not one.
std::vector<double> numbers(std::string_view s) {
    std::vector<double> out;
    for (std::string_view t : tokens(s)) {
        const std::optional<double> v = to_number(t);
        if (!v) break;
        out.push_back(*v);
    }
    return out;
}

std::optional<double> number_attr(const XmlNode& n, std::string_view name) {
    const std::string* a = n.attr(name);
    if (!a) return std::nullopt;
    const std::vector<double> v = numbers(*a);
    // A present attribute that does not begin with a number counts as absent, so number_or falls
    // back for it too. Of several numbers the first is taken.
    if (v.empty()) return std::nullopt;
    return v[0];
}

double number_or(const XmlNode& n, std::string_view name, double fallback) {
    return number_attr(n, name).value_or(fallback);
}

bool bool_or(const XmlNode& n, std::string_view name, bool fallback) {
    const std::string* a = n.attr(name);
    if (!a) return fallback;
    // Exact, case-sensitive matches; other spellings such as "True" give the fallback.
    if (*a == "true" || *a == "1") return true;
    if (*a == "false" || *a == "0") return false;
    return fallback;
}

std::optional<Matrix> matrix_attr(const XmlNode& n, std::string_view name) {
    const std::string* a = n.attr(name);
    if (!a) return std::nullopt;
    const std::vector<double> v = numbers(*a);
    // Six numbers are required; further ones are ignored.
    if (v.size() < 6) return std::nullopt;
    return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::optional<Box> box_of(std::string_view s) {
    const std::vector<double> v = numbers(s);
    if (v.size() < 4) return std::nullopt;
    return Box{v[0], v[1], v[2], v[3]};
}

Box box_attr(const XmlNode& n) {
    const std::string* a = n.attr("Boundary");
    return a ? box_of(*a).value_or(Box{}) : Box{};
}

// DeltaX and DeltaY: numbers, where "g N v" stands for N times v. At most `needed` values.
std::vector<double> deltas(const std::string* s, size_t needed) {
    std::vector<double> out;
    if (!s) return out;
    const std::vector<std::string_view> t = tokens(*s);
    for (size_t i = 0; i < t.size() && out.size() < needed; ++i) {
        if (t[i] == "g") {
            // A "g" without both its count and its value ends the list, keeping what was read so
            // far; so does a negative or unreadable count.
            if (i + 2 >= t.size()) break;
            const std::optional<double> n = to_number(t[i + 1]), v = to_number(t[i + 2]);
            if (!n || !v || *n < 0) break;
            // Compared as doubles: a count beyond size_t must not be converted.
            const auto count = size_t(std::min(*n, double(needed - out.size())));
            // With "1 2.5 g 3 1" and `needed` 4, two values are already there, so the count 3 is
            // cut to 2 and the result is 1, 2.5, 1, 1.
            out.insert(out.end(), count, *v);
            // Skips the count and the value; the loop's own increment steps past the "g".
            i += 2;
        } else if (const std::optional<double> v = to_number(t[i])) {
            out.push_back(*v);
        } else {
            break;
        }
    }
    return out;
}

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string code_points(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = c;
        // The lead byte's high bits give `n`, the number of continuation bytes, and its low bits
        // start the code point. A stray continuation byte, or one from 0xF8 up, leaves `n` at 0
        // and is rejected below.
        if (c >= 0x80) {
            if ((c >> 5) == 6)
                n = 1, cp = c & 0x1f;
            else if ((c >> 4) == 14)
                n = 2, cp = c & 0x0f;
            else if ((c >> 3) == 30)
                n = 3, cp = c & 0x07;
        }
        // The last continuation byte must lie inside the text before the loop reads it.
        bool ok = c < 0x80 || (n > 0 && i + n < s.size());
        for (size_t k = 1; ok && k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b >> 6) == 2;
            // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
            cp = cp << 6 | (b & 0x3f);
        }
        out.push_back(ok ? cp : U'\uFFFD');
        // After a malformed sequence just one byte is skipped, so a valid character right behind
        // it survives: C3 41 gives U+FFFD and then "A".
        i += ok ? n + 1 : 1;
    }
    return out;
}

// Colour components as written: decimal, or hexadecimal after '#'.
std::vector<double> components(std::string_view s) {
    std::vector<double> out;
    for (std::string_view t : tokens(s)) {
        if (!t.empty() && t.front() == '#') {
            unsigned v = 0;
            // Parsing starts behind the '#', so "#FF 128 0" gives 255, 128, 0. A token with no hex
            // digits, or too large for unsigned, ends the list.
            const auto [ptr, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), v, 16);
            if (ec != std::errc()) break;
            out.push_back(v);
        } else if (const std::optional<double> v = to_number(t)) {
            out.push_back(*v);
        } else {
            break;
        }
    }
    return out;
}

}  // namespace plenvor::ofd
