// The package reader: MuPDF's ZIP archive and XML parser behind package paths, with the caps
// that keep a hostile archive from exhausting memory.
#include "io/ofd_package.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "io/decoders.h"
#include "io/mupdf_context.h"
#include "io/mupdf_reasons.h"
#include "io/native_path.h"
#include "io/source_import.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor::ofd {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// `path` with '\\' as '/', empty, "." and ".." parts resolved; nullopt when ".." climbs above
// the root.
std::optional<std::string> normalise(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!flush()) return std::nullopt;
        } else {
            part += c;
        }
    }
    if (!flush()) return std::nullopt;
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string folder_of(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kMaxXmlDepth = 256;

// Moves MuPDF's tree into ours, taking each element's attributes off as they are copied: MuPDF
// finds the i-th attribute by walking from the first, so reading them in place would cost the
// square of their number. None of these calls throws (taking one off only unlinks it).
void copy_element(fz_context* ctx, fz_xml* from, XmlNode& to, int depth) {
    if (depth > kMaxXmlDepth) refuse(QStringLiteral("OFD 文件中的 XML 嵌套过深"));
    to.tag = fz_xml_tag(from);
    for (;;) {
        const char* name = nullptr;
        const char* value = fz_dom_get_attribute(ctx, from, 0, &name);
        if (!name) break;
        std::string_view n(name);
        if (n != "xmlns" && n.substr(0, 6) != "xmlns:") {
            if (const size_t colon = n.find(':'); colon != std::string_view::npos)
                n.remove_prefix(colon + 1);
            to.attrs.emplace_back(std::string(n), value ? value : "");
        }
        fz_dom_remove_attribute(ctx, from, name);
    }
    for (fz_xml* c = fz_xml_down(from); c; c = fz_xml_next(c)) {
        if (fz_xml_tag(c)) {
            to.children.emplace_back();
            copy_element(ctx, c, to.children.back(), depth + 1);
        } else if (const char* text = fz_xml_text(c)) {
            to.text += text;
        }
    }
}

}  // namespace

const std::string* XmlNode::attr(std::string_view name) const {
    for (const auto& [key, value] : attrs)
        if (key == name) return &value;
    return nullptr;
}

const XmlNode* XmlNode::child(std::string_view name) const {
    for (const XmlNode& c : children)
        if (c.tag == name) return &c;
    return nullptr;
}

std::string XmlNode::child_text(std::string_view name) const {
    const XmlNode* c = child(name);
    return c ? std::string(trim(c->text)) : std::string();
}

Package::Package(MuPdfContext& mu, const QString& path) : mu_(mu) {
    const QByteArray native = native_path(path);  // the name as the system holds it
    const char* file = native.constData();
    fz_stream* stream = nullptr;
    if (!mu_.attempt([&](fz_context* ctx) { stream = fz_open_file(ctx, file); }))
        throw ImportError(mu_.error());
    open(stream);
}

Package::Package(MuPdfContext& mu, QByteArray bytes) : mu_(mu), bytes_(std::move(bytes)) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.constData());
    const size_t size = size_t(bytes_.size());
    fz_stream* stream = nullptr;
    if (!mu_.attempt([&](fz_context* ctx) { stream = fz_open_memory(ctx, data, size); }))
        throw ImportError(mu_.error());
    open(stream);
}

void Package::open(void* stream_ptr) {
    auto* stream = static_cast<fz_stream*>(stream_ptr);
    bool zip = false;
    int count = 0;
    const bool ok = mu_.attempt([&](fz_context* ctx) {
        zip = fz_is_zip_archive(ctx, stream);
        if (!zip) return;
        archive_ = fz_open_zip_archive_with_stream(ctx, stream);
        count = fz_count_archive_entries(ctx, archive_);
    });
    fz_drop_stream(mu_.get(), stream);  // the archive keeps its own reference
    if (!ok) refuse(QStringLiteral("OFD 文件已损坏：%1").arg(mupdf_problem({mu_.error()})));
    if (!zip) refuse(QStringLiteral("不是 OFD 文件：内容不是 ZIP 压缩包"));
    for (int i = 0; i < count; ++i) {
        const char* raw = nullptr;
        if (!mu_.attempt([&](fz_context* ctx) { raw = fz_list_archive_entry(ctx, archive_, i); }))
            continue;
        if (!raw || !*raw || raw[std::strlen(raw) - 1] == '/') continue;  // folders
        const std::optional<std::string> name = normalise(raw);
        if (!name || name->empty()) continue;
        exact_.emplace(*name, raw);
        entries_.emplace(lower(*name), raw);
    }
}

Package::~Package() { fz_drop_archive(mu_.get(), archive_); }

std::string Package::find(const std::string& normalised) const {
    if (const auto it = exact_.find(normalised); it != exact_.end()) return it->second;
    if (const auto it = entries_.find(lower(normalised)); it != entries_.end()) return it->second;
    return {};
}

std::string Package::resolve(const std::string& from, std::string_view loc) const {
    const std::string_view l = trim(loc);
    const bool absolute = !l.empty() && (l.front() == '/' || l.front() == '\\');
    const std::optional<std::string> name =
        normalise(absolute ? std::string(l) : folder_of(from) + "/" + std::string(l));
    if (!name)
        throw UnsafePackage(
            QStringLiteral("OFD 文件引用了包外的文件：%1").arg(qs(std::string(l))).toStdString());
    if (!find(*name).empty() || absolute) return *name;
    // Some makers write locations from the package root without the leading '/'.
    if (const std::optional<std::string> from_root = normalise(l);
        from_root && !find(*from_root).empty())
        return *from_root;
    return *name;
}

bool Package::has(const std::string& name) const { return !find(name).empty(); }

QByteArray Package::read(const std::string& name) {
    const std::string entry = find(name);
    if (entry.empty()) refuse(QStringLiteral("OFD 文件缺少 %1").arg(qs(name)));
    const char* entry_name = entry.c_str();
    fz_stream* stream = nullptr;
    if (!mu_.attempt(
            [&](fz_context* ctx) { stream = fz_open_archive_entry(ctx, archive_, entry_name); }))
        refuse(QStringLiteral("OFD 文件中的 %1 无法读取：%2")
                   .arg(qs(name), QString::fromUtf8(mu_.error())));
    // Read in chunks, straight into the array; the array is grown between MuPDF calls, never
    // while MuPDF may jump out.
    constexpr qsizetype kChunk = qsizetype(1) << 18;
    QByteArray out;
    for (;;) {
        const qsizetype at = out.size();
        if (at + kChunk > out.capacity()) out.reserve(std::max(out.capacity() * 2, at + kChunk));
        out.resize(at + kChunk);
        unsigned char* dest = reinterpret_cast<unsigned char*>(out.data()) + at;
        size_t n = 0;
        if (!mu_.attempt(
                [&](fz_context* ctx) { n = fz_read(ctx, stream, dest, size_t(kChunk)); })) {
            fz_drop_stream(mu_.get(), stream);
            refuse(QStringLiteral("OFD 文件中的 %1 已损坏：%2")
                       .arg(qs(name), QString::fromUtf8(mu_.error())));
        }
        out.resize(at + qsizetype(n));
        if (n == 0) break;
        read_total_ += qint64(n);
        if (out.size() > MAX_ENTRY_BYTES || read_total_ > MAX_PACKAGE_BYTES) {
            fz_drop_stream(mu_.get(), stream);
            const qint64 cap = out.size() > MAX_ENTRY_BYTES ? MAX_ENTRY_BYTES : MAX_PACKAGE_BYTES;
            throw UnsafePackage(QStringLiteral("OFD 文件中的 %1 解压后超过 %2 MB 的上限")
                                    .arg(qs(name))
                                    .arg(cap >> 20)
                                    .toStdString());
        }
    }
    fz_drop_stream(mu_.get(), stream);
    return out;
}

XmlNode Package::read_xml(const std::string& name) {
    const QByteArray bytes = read(name);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    fz_buffer* buffer = nullptr;
    fz_xml* xml = nullptr;
    const bool ok = mu_.attempt([&](fz_context* ctx) {
        buffer = fz_new_buffer_from_copied_data(ctx, data, size);  // the parser appends a NUL
        xml = fz_parse_xml(ctx, buffer, 1);  // keep white space: a TextCode may be one space
    });
    fz_context* ctx = mu_.get();
    fz_drop_buffer(ctx, buffer);
    fz_xml* root = ok ? fz_xml_root(xml) : nullptr;
    if (!root) {
        fz_drop_xml(ctx, xml);
        refuse(QStringLiteral("OFD 文件中的 %1 不是有效的 XML%2")
                   .arg(qs(name),
                        ok ? QString() : QStringLiteral("：") + QString::fromUtf8(mu_.error())));
    }
    XmlNode node;
    try {
        copy_element(ctx, root, node, 0);
    } catch (...) {
        fz_drop_xml(ctx, xml);
        throw;
    }
    fz_drop_xml(ctx, xml);
    return node;
}

}  // namespace plenvor::ofd
