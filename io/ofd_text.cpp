// The text of an OFD file's first page, and the invoice data its package may carry beside the
// page in custom tag files and XML attachments.
#include <QString>
#include <cctype>

#include "io/decoders.h"
#include "io/mupdf_context.h"
#include "io/ofd_budget.h"
#include "io/ofd_package.h"
#include "io/ofd_page.h"
#include "io/page_text.h"

namespace plenvor {

namespace {

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

void collect_elements(const ofd::XmlNode& n, OfdText& out, int depth = 0) {
    if (depth > 32) return;
    if (std::string t = trimmed(n.text); !t.empty()) out.data.emplace_back(n.tag, std::move(t));
    for (const ofd::XmlNode& c : n.children) collect_elements(c, out, depth + 1);
}

// The files an index (CustomTags.xml, Attachments.xml) lists under `item`/FileLoc, resolved
// from the index's own folder.
std::vector<std::string> listed_files(ofd::Package& pkg, const std::string& index,
                                      const char* item) {
    std::vector<std::string> files;
    const ofd::XmlNode xml = pkg.read_xml(index);
    for (const ofd::XmlNode& c : xml.children) {
        if (c.tag != item) continue;
        const std::string loc = c.child_text("FileLoc");
        if (!loc.empty()) files.push_back(pkg.resolve(index, loc));
    }
    return files;
}

// Custom tags and attachments are extras: one that cannot be read is passed over.
void read_invoice_data(ofd::Package& pkg, OfdText& out) {
    std::string doc_path;
    ofd::XmlNode doc;
    try {
        const ofd::XmlNode ofd_xml = pkg.read_xml(pkg.resolve({}, "OFD.xml"));
        const ofd::XmlNode* body = ofd_xml.child("DocBody");
        if (!body) return;
        doc_path = pkg.resolve("OFD.xml", body->child_text("DocRoot"));
        doc = pkg.read_xml(doc_path);
    } catch (const ofd::UnsafePackage&) {
        throw;
    } catch (const ImportError&) {
        return;
    }
    const struct {
        const char* index;
        const char* item;
    } kinds[] = {{"CustomTags", "CustomTag"}, {"Attachments", "Attachment"}};
    for (const auto& kind : kinds) {
        const std::string loc = doc.child_text(kind.index);
        if (loc.empty()) continue;
        try {
            for (const std::string& file :
                 listed_files(pkg, pkg.resolve(doc_path, loc), kind.item)) {
                try {
                    collect_elements(pkg.read_xml(file), out);
                } catch (const ofd::UnsafePackage&) {
                    throw;
                } catch (const ImportError&) {  // not XML (a picture attached), or missing
                }
            }
        } catch (const ofd::UnsafePackage&) {
            throw;
        } catch (const ImportError&) {
        }
    }
}

void collect_runs(const ofd::Page& page, OfdText& out) {
    int chars = 0;
    for (const ofd::Item& item : page.items) {
        const auto* text = std::get_if<ofd::TextItem>(&item.what);
        if (!text || text->glyphs.empty()) continue;
        TextRun run;
        const ofd::Glyph& g = text->glyphs.front();
        const ofd::Matrix& m = text->ctm;
        run.x = m.a * g.x + m.c * g.y + m.e - page.x_mm;
        run.y = m.b * g.x + m.d * g.y + m.f - page.y_mm;
        run.size = text->size * std::abs(m.d);
        for (const ofd::Glyph& glyph : text->glyphs) {
            if (glyph.gid == -2 || glyph.unicode == 0) continue;
            run.text.append(QString::fromUcs4(&glyph.unicode, 1));
        }
        chars += int(run.text.size());
        if (!run.text.isEmpty()) out.runs.push_back(std::move(run));
        if (chars >= MAX_PAGE_TEXT_CHARS) break;
    }
}

}  // namespace

OfdText ofd_page_text(const QString& path, int index) {
    MuPdfContext mu;  // one per call: calls on different threads stay independent
    ofd::Package package(mu, path);
    OfdText out;
    ofd::Budget budget;
    collect_runs(ofd::read_page(package, budget, index), out);
    // The package's invoice data describes the invoice its first page shows; a later page
    // (a list of goods continuing it) is read from its own text alone.
    if (index == 0) read_invoice_data(package, out);
    return out;
}

}  // namespace plenvor
