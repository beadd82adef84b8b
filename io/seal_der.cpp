// A reader for just enough DER to find the seal picture: elements are walked in place, nothing
// is decoded beyond the path to the picture.
#include "io/seal_der.h"

#include <cctype>
#include <vector>

namespace plenvor::ofd {

namespace {

enum Tag : unsigned char {
    kInteger = 0x02,
    kOctetString = 0x04,
    kUtf8String = 0x0c,
    kPrintableString = 0x13,
    kIa5String = 0x16,
    kSequence = 0x30,
};

struct Element {
    unsigned char tag = 0;
    const unsigned char* body = nullptr;
    size_t size = 0;
};

// Reads the element at p and moves p past it; false when it does not fit in [p, end).
bool read_element(const unsigned char*& p, const unsigned char* end, Element& out) {
    if (end - p < 2) return false;
    out.tag = *p++;
    if ((out.tag & 0x1f) == 0x1f) return false;  // multi-byte tags never occur on this path
    size_t size = *p++;
    if (size & 0x80) {
        const int n = int(size & 0x7f);  // 0 would be BER's indefinite length
        if (n == 0 || n > 4 || end - p < n) return false;
        size = 0;
        for (int i = 0; i < n; ++i) size = size << 8 | *p++;
    }
    if (size_t(end - p) < size) return false;
    out.body = p;
    out.size = size;
    p += size;
    return true;
}

// The elements inside a SEQUENCE; empty when `e` is not one or its content does not parse.
std::vector<Element> children(const Element& e) {
    std::vector<Element> out;
    if (e.tag != kSequence) return out;
    const unsigned char* p = e.body;
    const unsigned char* end = e.body + e.size;
    while (p < end) {
        Element child;
        if (!read_element(p, end, child)) return {};
        out.push_back(child);
    }
    return out;
}

bool is_text(const Element& e) {
    return e.tag == kIa5String || e.tag == kPrintableString || e.tag == kUtf8String;
}

long to_long(const Element& e) {
    if (e.tag != kInteger || e.size == 0 || e.size > 4 || (e.body[0] & 0x80)) return 0;
    long v = 0;
    for (size_t i = 0; i < e.size; ++i) v = v << 8 | e.body[i];
    return v;
}

// A picture is (type, data, width, height); the first such SEQUENCE among `fields`.
std::optional<SealPicture> picture_among(const std::vector<Element>& fields) {
    for (const Element& field : fields) {
        const std::vector<Element> p = children(field);
        if (p.size() < 2 || !is_text(p[0]) || p[1].tag != kOctetString || p[1].size == 0) continue;
        SealPicture picture;
        for (size_t i = 0; i < p[0].size; ++i)
            picture.type += char(std::tolower(static_cast<unsigned char>(p[0].body[i])));
        picture.data = QByteArray(reinterpret_cast<const char*>(p[1].body), qsizetype(p[1].size));
        if (p.size() >= 4) picture.width_mm = to_long(p[2]), picture.height_mm = to_long(p[3]);
        return picture;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SealPicture> seal_picture(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    Element root;
    if (!read_element(p, p + der.size(), root)) return std::nullopt;
    const std::vector<Element> top = children(root);
    if (top.empty()) return std::nullopt;
    // A signature starts with its signed part (version, seal, ...); a seal with its seal
    // information (header, id, properties, picture, ...). Both versions nest the same way.
    Element seal = root;
    const std::vector<Element> first = children(top[0]);
    if (!first.empty() && first[0].tag == kInteger) {
        if (first.size() < 2) return std::nullopt;
        seal = first[1];
    }
    const std::vector<Element> seal_fields = children(seal);
    if (seal_fields.empty()) return std::nullopt;
    // Seal information as its own SEQUENCE, or (in some makers' files) its fields inline.
    if (auto picture = picture_among(children(seal_fields[0]))) return picture;
    return picture_among(seal_fields);
}

}  // namespace plenvor::ofd
